// The App following the world: application switches, the input source, the one-second tick,
// menu and hotkey actions.

#include <string>
#include <string_view>

#include "lurvin_app/app/app.hpp"
#include "lurvin_app/app/layout.hpp"
#include "lurvin_app/app/typetest.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_prefs/app_id.hpp"

namespace lurvin_app::app {
namespace {

using lurvin_core::config::Method;
using lurvin_prefs::hotkey::Action;

constexpr std::string_view SETTINGS_PROGRAM = "lurvin-settings";

bool logging() { return debug::LOG.load(std::memory_order_acquire) != nullptr; }

std::string file_name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

Method next_method(Method method) {
    switch (method) {
        case Method::Telex: return Method::SimpleTelex;
        case Method::SimpleTelex: return Method::Vni;
        case Method::Vni: return Method::Telex;
    }
    return Method::Telex;
}

Settings with_enabled(Settings settings, bool on) {
    settings.enabled = on;
    return settings;
}

}  // namespace

bool App::tap_runs() const { return statics.TAP.load() != nullptr; }

Settings App::for_file() const {
    // The file gets the state the next application gets back, so the next start too: never
    // the English that an always-English application forces while it is in front.
    return front.saved_enabled ? with_enabled(settings, *front.saved_enabled) : settings;
}

bool App::file_holds(const Settings& file) const { return file == for_file(); }

void App::save() const {
    // A failed save is lost at the next tick, which adopts the file.
    (void)for_file().save();
}

bool App::reread() {
    auto fresh = Settings::reload();
    if (!fresh || file_holds(*fresh)) return false;
    if (front.saved_enabled) {
        if (fresh->enabled == *front.saved_enabled) {
            fresh->enabled = settings.enabled;  // the application in front keeps its state
        } else {
            front.saved_enabled.reset();  // chosen anew elsewhere: that choice holds from now
        }
    }
    settings = std::move(*fresh);
    return true;
}

void App::update_menu() { menu::update(platform, menu, settings, paused_by, tap_runs()); }

void App::changed() {
    lurvin_prefs::apps::remember_mode(settings, front);
    tap::apply(statics, settings, settings.overrides_for(front.current_app));
    save();
    update_menu();
}

void App::app_activated() {
    const auto app = platform.frontmost_application();
    std::optional<std::string> executable;
    if (app && app->executable_path) executable = file_name(*app->executable_path);
    const bool is_settings = executable == SETTINGS_PROGRAM;

    if (logging()) {
        debug::log("ứng dụng đang dùng: {}", debug::dbg(executable));
        auto& p = platform;
        (void)platform.thread_spawn("", [&p] { typetest::enable_app_accessibility(p); });
        debug::log("đổi ứng dụng (bỏ từ đang gõ)");
    }
    tap::app_switched(statics, is_settings);
    check_input_source();
    // The settings program gets no rule, and the tap keeps the rule of the application before.
    if (is_settings || !app) return;

    std::string id;
    if (app->bundle_identifier) {
        id = *app->bundle_identifier;
    } else if (executable) {
        id = *executable;
    } else {
        return;
    }
    if (id == lurvin_prefs::BUNDLE_ID || id == platform.own_bundle_identifier()) return;
    const std::string name = app->localized_name.value_or("");

    const bool adopted = reread();
    const auto held = for_file();
    // Whatever the upkeep changed is saved, a rule's mode alone included: the tick takes a
    // file that differs from the settings held for a change made elsewhere, adopts it and
    // ends the word being typed.
    const bool must_save =
        lurvin_prefs::apps::track_app(settings, front, id, name) || for_file() != held;
    const auto overrides = settings.overrides_for(front.current_app);
    debug::log("{}: {}, {}", id, settings.enabled ? "tiếng Việt" : "tiếng Anh",
               debug::lazy([&] { return overrides.debug_text(); }));
    tap::apply(statics, settings, overrides);
    if (must_save) save();
    if (must_save || adopted) update_menu();
}

void App::check_input_source() {
    const auto source = layout::current(platform);
    if (layout::must_pause(source, settings.pause_non_latin)) {
        if (paused_by == source->name) return;
        debug::log("nguồn nhập: {} ({}), {}", source->name, source->id, "tạm ngừng");
        tap::set_paused(statics, true);
        paused_by = source->name;
        update_menu();
        return;
    }
    if (!paused_by) return;
    if (source) debug::log("nguồn nhập: {} ({}), {}", source->name, source->id, "gõ bình thường");
    tap::set_paused(statics, false);
    paused_by.reset();
    update_menu();
}

TickOutcome App::tick() {
    TickOutcome out;
    const bool trusted = platform.ax_is_trusted(false);
    if (tap_runs()) {
        untrusted_ticks = trusted ? 0 : static_cast<std::uint8_t>(untrusted_ticks + 1);
        // One poll without the permission can be a hiccup of the system; two in a row are not.
        if (untrusted_ticks >= 2) {
            untrusted_ticks = 0;
            (void)tap::remove(platform, statics);
            update_menu();
            out.remind = true;
        }
    } else if (trusted && tap::start(platform, statics)) {
        update_menu();
        out.greet = true;
    }

    if (reread()) {
        debug::log("cài đặt đổi trên đĩa, nạp lại (bỏ từ đang gõ)");
        tap::apply(statics, settings, settings.overrides_for(front.current_app));
        update_menu();
    }
    check_input_source();
    return out;
}

void App::set_enabled(bool on) {
    reread();
    settings.enabled = on;
    changed();
}

void App::set_method(Method method) {
    reread();
    settings.config.method = method;
    changed();
}

void App::set_charset(lurvin_core::charset::Charset charset) {
    reread();
    settings.config.charset = charset;
    changed();
}

void App::hotkey_action(std::uint32_t action) {
    if (action > static_cast<std::uint32_t>(Action::Settings)) return;
    const bool adopted = reread();
    switch (static_cast<Action>(action)) {
        case Action::Settings:
            if (adopted) {
                tap::apply(statics, settings, settings.overrides_for(front.current_app));
                update_menu();
            }
            open_settings({});
            return;
        case Action::Method: {
            const auto method = settings.config.method;
            reread();
            settings.config.method = next_method(method);
            changed();
            return;
        }
        case Action::Toggle: {
            // Inverts what the file said a moment ago, so a change just made in the settings
            // window is not undone.
            const bool enabled = settings.enabled;
            reread();
            settings.enabled = !enabled;
            changed();
            return;
        }
    }
}

}  // namespace lurvin_app::app
