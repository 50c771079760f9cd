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

// ---- Where the key goes: the engine's word is finished only where it was typed. A key bound
// elsewhere (another application came to the front before the main thread heard of it, or
// another field took the keyboard) ends the word first. A part of a place that is unknown on
// either side is taken as the same. The key's place becomes the word's; whether it moved.
bool moved(const Place& word, const Place& key);
bool follow_place(TapState& state, const Place& key);

// ---- Hotkeys: the matcher sees every key press first, by key position. The action to hand
// to the main thread (the key is then swallowed); none while the settings program is in front.
std::optional<Action> hotkey_step(TapState& state, std::int64_t keycode, std::uint64_t flags);

// ---- The engine: a kept re-read word is resumed first when the key is a letter or digit
// that starts a new word. Whether it was.
struct EngineAnswer {
    Output output;
    bool resumed = false;
};
EngineAnswer engine_step(lurvin_core::engine::Engine& engine, Key key,
                         const std::optional<std::u32string>& kept_word);

// ---- One key press, from the hotkeys to the engine's answer.

struct KeyPress {
    std::int64_t keycode = 0;
    std::uint64_t flags = 0;
    std::u16string_view text;
};

struct KeyResult {
    enum class Route : std::uint8_t {
        Hotkey,       // a hotkey fired: hand it to the main thread and swallow the key
        Off,          // typing is off or paused: the key passes
        ModifierKey,  // a modifier key itself: it passes
        Engine,       // the engine answered
    };
    Route route = Route::Off;
    std::optional<Action> hotkey;
    std::optional<char32_t> character;
    Key key = Key::boundary();
    Output output;         // PassThrough unless the engine answered otherwise
    bool resumed = false;  // the kept word was handed to the engine before the key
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

// ---- Apply the engine's answer: pass the key, or swallow it and type the replacement in its
// place (followed by a marked copy of the key for ReplaceThenKey). Tap state held.
platform::Verdict apply_output(platform::Platform& platform, const Statics& statics,
                               platform::TapProxy proxy, const platform::Event& event,
                               const Output& output);

}  // namespace lurvin_app::app::tap
