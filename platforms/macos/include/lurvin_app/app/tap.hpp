#pragma once
// The keyboard pipeline: the session event tap, its thread, and everything the tap thread
// shares with the main thread, the re-read threads and the self-test. One `Statics` lives for
// the whole process; a test makes a fresh one.
//
// The road of one key press: classify the event, notice missed keys, the hotkeys, the engine,
// then apply the engine's answer. Each step is a function of plain values (tap_steps.hpp).

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "lurvin_app/platform.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_prefs/apps.hpp"
#include "lurvin_prefs/hotkey.hpp"
#include "lurvin_prefs/settings.hpp"

namespace lurvin_app::app::tap {

// Written into the source-user-data field (42) of every event the program posts, and tested on
// every key event it receives, so that the tap lets its own events through.
inline constexpr std::int64_t SYNTHETIC_MARKER = 0x4C757276696E4B59;  // "LurvinKY"

// Where keys go: the process the system sends them to (0 when the event does not say) and
// the focused element (none when it could not be read).
struct Place {
    std::int64_t pid = 0;
    std::optional<platform::Element> element;
    bool operator==(const Place&) const = default;
};

// The pipeline's state, behind `Statics::tap_state_mutex`.
struct TapState {
    lurvin_core::engine::Engine engine;  // its Config carries the front application's charset
    lurvin_prefs::settings::Settings settings;  // the tap reads `enabled` and the hotkeys
    bool front_is_settings = false;  // settings program in front: hotkeys are ordinary keys
    bool ctrl_alone = false;         // Control went down alone and nothing happened since
    lurvin_prefs::hotkey::HotkeyMatcher matcher;  // the armed modifier-only hotkey
    Place word_place;  // where the engine's word and line were typed
};

// A word a re-read delivered: the generation of its request, and the focused element it was
// read from, which alone may take it up.
struct PendingWord {
    std::uint64_t generation = 0;
    std::u32string word;
    platform::Element element;
};

// Runs on the main thread with the number of a fired hotkey action (0 toggle Vietnamese,
// 1 next typing method, 2 open the settings; others are to be ignored).
using ActionHandler = std::function<void(std::uint32_t action)>;

struct Statics {
    // None until the first `apply`; until then every event passes. Never held together with
    // pending_word_mutex.
    std::mutex tap_state_mutex;
    std::optional<TapState> TAP_STATE;

    std::atomic<platform::TapPort*> TAP{nullptr};
    std::atomic<platform::RunLoop*> TAP_RUNLOOP{nullptr};

    // The newest word a re-read delivered.
    std::mutex pending_word_mutex;
    std::optional<PendingWord> PENDING_WORD;

    std::atomic<std::uint64_t> REREAD_GENERATION{0};
    std::atomic<std::uint32_t> LAST_KEY_DOWN_COUNT{0};
    std::atomic<bool> REREAD_NOW{false};
    std::atomic<bool> CHECK_MISSED_KEYS{false};
    std::atomic<bool> PAUSED{false};
    std::atomic<bool> REREAD_ENABLED{false};
    std::atomic<bool> SEND_PER_KEY{false};
    std::atomic<bool> SELECT_DELETE{false};
    std::once_flag WATCH;  // starts the secure-input watcher once

    // Where hotkey actions go: queued on the main queue and run there. Installed at start-up
    // before the tap starts, never changed afterwards.
    ActionHandler POST_ACTION;
    // Ends the secure-input watcher at its next poll. The program never sets it; a test does
    // before its simulated session goes away.
    std::atomic<bool> STOP_WATCH{false};
};

// Main thread. Installs the settings in force and the front application's overrides (charset,
// per-key sending), and drops the word in progress.
void apply(Statics& statics, const lurvin_prefs::settings::Settings& settings,
           const lurvin_prefs::apps::AppOverrides& overrides);

// Main thread; waits until the tap thread reports. Whether a tap runs afterwards.
bool start(platform::Platform& platform, Statics& statics);

// Takes the running tap away (the Accessibility permission is gone): disables it, stops the
// tap thread's run loop so that the thread ends, and drops the word. Whether there was a tap.
bool remove(platform::Platform& platform, Statics& statics);

// The main thread's word drops, under the tap state's mutex: another application came to the
// front (and whether it is the settings program; a word read before the caret and re-reads
// still in flight are dropped too), typing paused or resumed.
void app_switched(Statics& statics, bool front_is_settings);
void reset_engine(Statics& statics);
// Sets or clears PAUSED; drops the word when that changed it. Whether it changed.
bool set_paused(Statics& statics, bool paused);

// The tap's callback, on the tap thread: what happens to one event.
platform::Verdict callback(platform::Platform& platform, Statics& statics,
                           platform::TapProxy proxy, std::uint32_t type,
                           const platform::Event& event);

// Asks for a re-read of the word before the caret 80 ms from now, on a thread of its own;
// nothing while the re-edit option is off.
void schedule_reread(platform::Platform& platform, Statics& statics);

// The body of the secure-input watcher: polls every 20 ms and tells the tap to look for keys it
// missed.
void watch_secure_input(platform::Platform& platform, Statics& statics);

}  // namespace lurvin_app::app::tap
