#pragma once
// The steps of one key press through the pipeline, each on plain values so that it can be
// tried alone: classify the event, missed keys, hotkeys, the engine. The tap callback
// (tap.hpp) strings them together and applies the engine's answer.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lurvin_app/app/tap.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_prefs/hotkey.hpp"

namespace lurvin_app::app::tap {

using lurvin_core::engine::Key;
using lurvin_core::engine::Output;
using lurvin_prefs::hotkey::Action;

// ---- Classify the event.

// The event's character: its text when that is exactly one character (one unit outside the
// surrogates, or one whole pair).
std::optional<char32_t> event_character(std::u16string_view text);
// The modifier keys, Caps Lock and Function (54 to 63).
bool is_modifier_key(std::int64_t keycode);
// The engine key of a key press that is not a modifier key.
Key classify(std::int64_t keycode, std::uint64_t flags, std::optional<char32_t> character);
// The hotkey key at a key code's place on a US keyboard, whatever the layout in use.
std::optional<lurvin_prefs::hotkey::HotkeyKey> hotkey_key(std::int64_t keycode);
lurvin_prefs::hotkey::Modifiers modifiers(std::uint64_t flags);

// ---- Missed keys: the system counts key presses the tap never saw (secure input).

struct MissedKeys {
    std::uint32_t missed = 0;  // count - last - 1, wrapping
    bool read = false;         // read the word before the caret now
};
MissedKeys missed_keys(std::uint32_t count, std::uint32_t last, bool check_missed,
                       bool reread_now);

// ---- One key press, from the hotkeys to the engine's answer.

struct KeyPress {
    std::int64_t keycode = 0;
    std::uint64_t flags = 0;
    std::u16string_view text;
};

struct KeyResult {
    std::optional<Action> hotkey;  // fired: hand it to the main thread and swallow the key
    std::optional<char32_t> character;
    std::optional<Key> key;        // none: the key passes without reaching the engine
    Output output;                 // the engine's answer; PassThrough without a key
    bool resumed = false;          // the kept word was handed to the engine first
};

// `paused`: a non-Latin input source is selected. `kept_word`: a re-read word still current.
KeyResult key_press(TapState& state, const KeyPress& press, bool paused,
                    const std::optional<std::u32string>& kept_word);

// ---- A modifier key went down or up. The event itself always passes.

struct ModifierResult {
    std::optional<Action> hotkey;             // a modifier-only hotkey fired on release
    std::optional<Output> verbatim;           // Control pressed and released alone
};
ModifierResult modifier_change(TapState& state, std::int64_t keycode, std::uint64_t flags,
                               bool paused);

// A mouse press: the caret moved somewhere the engine cannot know.
void mouse_press(TapState& state);

}  // namespace lurvin_app::app::tap
