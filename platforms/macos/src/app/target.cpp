/*
 * Carries out the actions that arrive by selector name, from timers and from senders such as menu
 * items. perform looks the name up in one table and calls the matching handler, and most handlers
 * pass a single change or request to the App through with_app. Alerts and the permission guide are
 * shown outside with_app, so a handler first copies what it needs out of the App and enters it
 * again to store an answer. Reminders and update checks keep going through timers that name this
 * object and a selector, so those strings must match the table.
 */
#include "lurvin_app/app/target.hpp"

#include <array>
#include <chrono>
#include <utility>

#include "lurvin_app/app/typetest.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_prefs/ime.hpp"

namespace lurvin_app::app {
namespace {

using lurvin_core::config::Method;
using Method_ = void (Target::*)(const platform::Sender&);

// The selectors of the class, in the order they are added to it.
constexpr std::array<std::pair<std::string_view, Method_>, 19> SELECTORS{{
    {"grant:", &Target::grant},
    {"remindGrant:", &Target::remind_grant},
    {"vietnamese:", &Target::vietnamese},
    {"english:", &Target::english},
    {"telex:", &Target::telex},
    {"simpleTelex:", &Target::simple_telex},
    {"vni:", &Target::vni},
    {"charset:", &Target::charset},
    {"openSettings:", &Target::open_settings},
    {"checkUpdate:", &Target::check_update},
    {"feedback:", &Target::feedback},
    {"quit:", &Target::quit},
    {"tick:", &Target::tick},
    {"firstUpdateCheck:", &Target::first_update_check},
    {"updateCheck:", &Target::update_check},
    {"stall:", &Target::stall},
    {"appActivated:", &Target::app_activated},
    {"inputSourceChanged:", &Target::input_source_changed},
    {"checkOtherIme:", &Target::check_other_ime},
}};

// Ten minutes between two showings of the permission guide.
constexpr double REMIND_AGAIN_SECONDS = 600;
constexpr double REMIND_AFTER_LOSS_SECONDS = 0.5;
// 24 hours.
constexpr double UPDATE_CHECK_SECONDS = 86400;

}  // namespace

Target::Target(platform::Platform& platform, tap::Statics& statics, Hooks hooks)
    : platform_(platform), statics_(statics), hooks_(std::move(hooks)) {
    // A caller may supply its own list of input methods. Filling in the default here lets
    // check_other_ime call the hook without testing it first.
    if (!hooks_.other_imes) {
        hooks_.other_imes = [] {
            return lurvin_prefs::ime::other_ime_names(lurvin_prefs::ime::process_names());
        };
    }
}

// The match is exact, colon included. A name that is not in the table does nothing and gives no
// sign of it.
void Target::perform(std::string_view selector, const platform::Sender& sender) {
    for (const auto& [name, method] : SELECTORS) {
        if (name == selector) {
            (this->*method)(sender);
            return;
        }
    }
}

// The settings open whatever the argument says. False tells AppKit that the reopening has been
// dealt with.
bool Target::should_handle_reopen(bool) {
    with_app([](App& app) { app.open_settings({}); });
    return false;
}

// The guide's answer is dropped: unlike remind_grant, this plans no further showing.
void Target::grant(const platform::Sender&) { (void)grant_guide(platform_); }

void Target::remind_grant(const platform::Sender&) {
    // Not through the App: the guide may come while another alert of the program is open.
    if (statics_.TAP.load()) return;
    if (!grant_guide(platform_)) {
        // A one-shot timer that leads back to this method. The chain ends once TAP is set or the
        // guide returns true.
        platform_.timer_schedule(REMIND_AGAIN_SECONDS, this, "remindGrant:", false);
    }
}

void Target::vietnamese(const platform::Sender&) {
    with_app([](App& app) { app.set_enabled(true); });
}

void Target::english(const platform::Sender&) {
    with_app([](App& app) { app.set_enabled(false); });
}

void Target::telex(const platform::Sender&) {
    with_app([](App& app) { app.set_method(Method::Telex); });
}

void Target::simple_telex(const platform::Sender&) {
    with_app([](App& app) { app.set_method(Method::SimpleTelex); });
}

void Target::vni(const platform::Sender&) {
    with_app([](App& app) { app.set_method(Method::Vni); });
}

// A sender without a tag, or with a tag that maps to no charset, leaves the setting as it is.
void Target::charset(const platform::Sender& sender) {
    if (!sender.tag) return;
    const auto charset = menu::charset_for_tag(*sender.tag);
    if (!charset) return;
    with_app([&](App& app) { app.set_charset(*charset); });
}

void Target::open_settings(const platform::Sender&) {
    with_app([](App& app) { app.open_settings({}); });
}

void Target::check_update(const platform::Sender&) {
    with_app([](App& app) { app.open_settings({"--page", "update"}); });
}

void Target::feedback(const platform::Sender&) {
    with_app([](App& app) { app.open_settings({"--page", "feedback"}); });
}

void Target::quit(const platform::Sender&) { platform_.terminate(); }

// The greeting is put together inside with_app because it depends on the settings, but shown after
// with_app has returned, so the App is not held while the alert waits for the user.
void Target::tick(const platform::Sender&) {
    TickOutcome outcome;
    std::string greeting;
    with_app([&](App& app) {
        outcome = app.tick();
        if (outcome.greet) greeting = greeting_text(app.settings);
    });
    if (outcome.greet) alert(platform_, "Lurvin đã gõ được tiếng Việt", greeting);
    if (outcome.remind) {
        platform_.timer_schedule(REMIND_AFTER_LOSS_SECONDS, this, "remindGrant:", false);
    }
}

// Starts the repeating daily timer and then checks at once, since that timer first fires a day
// later. Each call asks for another repeating timer, so one call is enough.
void Target::first_update_check(const platform::Sender& sender) {
    platform_.timer_schedule(UPDATE_CHECK_SECONDS, this, "updateCheck:", true);
    update_check(sender);
}

void Target::update_check(const platform::Sender&) {
    // Read at every firing, so switching automatic updates on or off needs no restart.
    with_app([](App& app) {
        if (app.settings.auto_update) app.open_settings({"--check-update"});
    });
}

// Blocks the thread the timer runs on for the time set in the environment. typetest::start
// schedules this once a second; without the variable the wait is 0 ms.
void Target::stall(const platform::Sender&) {
    platform_.sleep_for(std::chrono::milliseconds(typetest::stall_ms(platform_)));
}

void Target::app_activated(const platform::Sender&) {
    with_app([](App& app) { app.app_activated(); });
}

void Target::input_source_changed(const platform::Sender&) {
    with_app([](App& app) { app.check_input_source(); });
}

void Target::check_other_ime(const platform::Sender&) {
    bool warn = false;
    // The setting is read before the list of running programs is fetched, so a user who turned the
    // warning off does not pay for that search.
    with_app([&](App& app) { warn = app.settings.warn_other_ime; });
    if (!warn) return;
    const auto names = hooks_.other_imes();
    if (names.empty()) return;
    debug::log("bộ gõ khác đang chạy: {}", debug::dbg(names));
    // The alert runs outside the App, so that its answer can change the settings.
    if (!warn_other_ime(platform_, names)) return;
    // The order counts: the flag is cleared on the settings as reread leaves them, and changed is
    // called with the new value in place.
    with_app([](App& app) {
        app.reread();
        app.settings.warn_other_ime = false;
        app.changed();
    });
}

}  // namespace lurvin_app::app
