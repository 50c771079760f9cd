/*
 * Connects the settings window to the system and sets up its starting state. World::system fills a
 * World with functions that call the preferences library, and SettingsApp reaches settings,
 * autostart and the engine only through those functions, so another World can stand in for the
 * real system. The constructor reads the first values through it, and later actions report failure
 * in notice.
 */
#include "lurvin_settings/lib.hpp"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "lurvin_prefs/autostart.hpp"
#include "lurvin_prefs/file_stamp.hpp"
#include "lurvin_prefs/ime.hpp"
#include "lurvin_prefs/process.hpp"
#include "lurvin_settings/frame.hpp"

namespace lurvin_settings {

namespace prefs = lurvin_prefs;

// Indexes by the enum's value, so PAGES has to list the pages in the order of Page.
const PageInfo& info(Page page) { return PAGES[static_cast<std::size_t>(page)]; }

// "charset" is accepted as a second name for the Convert page; an unknown slug gives nullopt.
std::optional<Page> page_from_slug(std::string_view slug) {
    if (slug == "charset") return Page::Convert;
    for (const auto& p : PAGES)
        if (p.slug == slug) return p.page;
    return std::nullopt;
}

World World::system() {
    World w;
    // Parsing a large file every second stalls the window, so the file is read again only when
    // it changed; an unchanged file gives what it gave last time, as reading it would.
    using Read = std::optional<prefs::settings::Settings>;
    // Shared so that copies of the reload function use one cache and not a separate one each.
    auto last = std::make_shared<prefs::file_stamp::Cached<Read>>();
    w.reload = [last]() -> Read {
        const auto file = prefs::settings::Settings::path();
        if (!file) return std::nullopt;
        return last->get(*file, prefs::settings::Settings::load);
    };
    w.save = [](const prefs::settings::Settings& s) { return s.save(); };
    w.engine_status = [] { return prefs::engine::is_running(); };
    w.autostart_enabled = [] { return prefs::autostart::is_enabled(); };
    w.set_autostart = [](bool on) { return prefs::autostart::set_enabled(on); };
    w.process_names = [] { return prefs::ime::process_names(); };
    w.spawn = [](const std::string& program, const std::vector<std::string>& args) {
        return prefs::process::spawn_detached(program, args).error;
    };
    w.engine_exe = [] { return prefs::engine::exe_path(); };
    w.env = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        if (!value) return std::nullopt;
        // Copied at once, because a later change to the environment may invalidate the pointer
        // from getenv.
        return std::string(value);
    };
    return w;
}

// The world is moved into its member before the body runs, and the body has to use the member.
SettingsApp::SettingsApp(Page start, std::optional<std::uint64_t> doc_number,
                         std::optional<updater::Release> found, World w)
    : doc(doc_number), page(start), world(std::move(w)) {
    if (found) update_state = updater::UpdateState::available(std::move(*found));
    // Default settings stand in when no settings could be read.
    settings = world.reload().value_or(prefs::settings::Settings{});
    autostart = world.autostart_enabled();
    engine_running = world.engine_status();
}

void SettingsApp::launch_engine() {
    // Stays in place when no engine executable is found, so the notice then gives the text for a
    // missing file.
    int error = ENOENT;
    if (auto exe = world.engine_exe()) {
        auto launch = frame::launch_command(*exe);
        error = world.spawn(launch.program, launch.args);
    }
    if (error != 0) notice = "Không khởi động được bộ gõ: " + prefs::process::error_text(error);
}

void SettingsApp::check_update() { updater::start_check(update_rx, update_state, shell::wake); }

}  // namespace lurvin_settings
