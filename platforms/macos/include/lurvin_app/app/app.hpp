#pragma once
// The input method's main thread: start-up, the one `App` that holds the main-thread state,
// and everything that follows the world around it (the frontmost application, the input
// source, the permission, the settings file, menu and hotkey actions, the settings program).
//
// `App` lives in the main thread's slot `APP` and is reached only through `with_app`, which
// drops the call when the slot is empty or already in use further up the stack (a modal alert
// opened from inside an App operation keeps it in use until it closes). Dropped, never queued.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lurvin_app/app/menu.hpp"
#include "lurvin_app/app/tap.hpp"
#include "lurvin_app/platform.hpp"
#include "lurvin_core/config.hpp"
#include "lurvin_prefs/apps.hpp"
#include "lurvin_prefs/settings.hpp"

namespace lurvin_app::app {

using lurvin_prefs::settings::Settings;

// The settings program started from the menu, until it is known to have ended.
struct SettingsChild {
    std::int32_t pid = 0;
};

// What the one-second tick leaves to do once the App is free again.
struct TickOutcome {
    bool greet = false;   // the tap has just started
    bool remind = false;  // the tap has just been removed
};

struct App {
    platform::Platform& platform;
    tap::Statics& statics;
    platform::Target* target;

    Settings settings;
    menu::StatusMenu menu;
    lurvin_prefs::apps::AppState front;  // current_app and saved_enabled
    std::optional<std::string> paused_by;  // name of the input source that paused typing
    std::optional<SettingsChild> settings_child;
    std::uint8_t untrusted_ticks = 0;

    // Settings changed by the program itself: the rule remembers the on/off state, the tap
    // takes the settings, the file is written, the menu follows.
    void changed();
    // Adopts the settings file when it differs from what `save` would write; touches neither
    // tap nor menu. Whether it adopted: the tick compares the file with what is held, so it
    // will not catch up on settings adopted here; a caller that does not go on to `changed`
    // brings them along.
    bool reread();
    // The file keeps the user's own on/off choice: while an always-English application is in
    // front, the state it switched off (`front.saved_enabled`), not the English it forces.
    Settings for_file() const;                    // what `save` writes
    bool file_holds(const Settings& file) const;  // says what `save` would write
    void save() const;                            // an error is ignored
    void update_menu();
    bool tap_runs() const;

    void app_activated();
    void check_input_source();
    TickOutcome tick();
    // A menu action that sets one setting: the file first, then the change, then `changed`.
    void set_enabled(bool on);
    void set_method(lurvin_core::config::Method method);
    void set_charset(lurvin_core::charset::Charset charset);
    // A hotkey action from the tap (0 toggle, 1 next method, 2 settings); others are ignored.
    void hotkey_action(std::uint32_t action);
    // Starts the settings program with these arguments, or brings the one started from the
    // menu to the front. "--check-update" runs in the background and is never tracked.
    void open_settings(const std::vector<std::string>& args);
};

struct Slot {
    std::optional<App> app;
    bool borrowed = false;
};
// The main thread's App; other threads see an empty slot of their own.
inline thread_local Slot APP;

template <class F> void with_app(F&& operation) {
    Slot& slot = APP;
    if (!slot.app || slot.borrowed) return;
    slot.borrowed = true;
    struct Release {
        Slot& slot;
        ~Release() { slot.borrowed = false; }
    } release{slot};
    operation(*slot.app);
}

// A modal alert with the system's single button, brought to the front first. Main thread only.
void alert(platform::Platform& platform, const std::string& message, const std::string& informative);
// The Accessibility permission guide. True when the user chose to open the settings pane, which
// also prompts the system and opens the pane. False off the main thread.
bool grant_guide(platform::Platform& platform);
// The warning about other Vietnamese input methods. Whether the user asked not to be told again.
bool warn_other_ime(platform::Platform& platform, const std::vector<std::string>& names);
// Starts a program without waiting for it; a thread of its own reaps it when it ends.
bool start_detached(platform::Platform& platform, const std::string& path,
                    const std::vector<std::string>& args);
// The greeting once the tap has started after the permission was granted.
std::string greeting_text(const Settings& settings);

// ---- Start-up.

// The self-test request of the command line: the first "--typetest", and the argument after it.
struct TestRequest {
    bool on = false;
    std::optional<std::string> target;
    bool operator==(const TestRequest&) const = default;
};
TestRequest parse_args(std::span<const std::string> args);

// Seams that start-up hands on; the defaults are the real thing.
struct Hooks {
    // The other Vietnamese input methods running now, for the warning.
    std::function<std::vector<std::string>()> other_imes;
    // Starts the typing self-test (test mode, tap running) in place of typetest::start.
    std::function<void(const lurvin_core::config::Config&, const std::optional<std::string>&)>
        start_typetest;
};

class Running;  // target.hpp

// Steps that bring the program up to the run loop. Null when it must not run: another instance
// holds the lock (after its alert), or not on the main thread (`error` says so).
std::unique_ptr<Running> start(platform::Platform& platform, tap::Statics& statics,
                               std::span<const std::string> args, Hooks hooks = {},
                               std::string* error = nullptr);

// start, the main run loop until the user quits, then the end. The process's exit status.
int run(platform::Platform& platform, tap::Statics& statics, std::span<const std::string> args,
        Hooks hooks = {});

}  // namespace lurvin_app::app
