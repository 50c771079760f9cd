#include "lurvin_app/app/tap_steps.hpp"

#include <array>
#include <utility>

#include "lurvin_app/app/input.hpp"
#include "lurvin_app/app/screen.hpp"

namespace lurvin_app::app::tap {
namespace {

namespace flag = platform::flag;
using lurvin_prefs::hotkey::HotkeyKey;
using lurvin_prefs::hotkey::KeyEvent;

// Keys whose meaning does not depend on their character. The caret and editing keys (Help,
// Home, Page Up, Forward Delete, End, Page Down, the arrows) move the caret or change text
// away from it, so the word in progress no longer stands before the caret.
struct FixedKey {
    std::int64_t keycode;
    Key key;
};
constexpr std::array<FixedKey, 13> kFixedKeys{{
    {49, Key::character(U' ')},
    {51, Key::backspace()},
    {53, Key::escape()},
    {114, Key::abort()},
    {115, Key::abort()},
    {116, Key::abort()},
    {117, Key::abort()},
    {119, Key::abort()},
    {121, Key::abort()},
    {123, Key::abort()},
    {124, Key::abort()},
    {125, Key::abort()},
    {126, Key::abort()},
}};

// Hotkeys are meant by key position on a US keyboard, so they work whatever layout is in use.
struct HotkeyPlace {
    std::int64_t keycode;
    HotkeyKey::Kind kind;
    char value;
};
constexpr std::array<HotkeyPlace, 49> kHotkeyPlaces{{
    {0, HotkeyKey::Kind::Char, 'a'},   {1, HotkeyKey::Kind::Char, 's'},
    {2, HotkeyKey::Kind::Char, 'd'},   {3, HotkeyKey::Kind::Char, 'f'},
    {4, HotkeyKey::Kind::Char, 'h'},   {5, HotkeyKey::Kind::Char, 'g'},
    {6, HotkeyKey::Kind::Char, 'z'},   {7, HotkeyKey::Kind::Char, 'x'},
    {8, HotkeyKey::Kind::Char, 'c'},   {9, HotkeyKey::Kind::Char, 'v'},
    {11, HotkeyKey::Kind::Char, 'b'},  {12, HotkeyKey::Kind::Char, 'q'},
    {13, HotkeyKey::Kind::Char, 'w'},  {14, HotkeyKey::Kind::Char, 'e'},
    {15, HotkeyKey::Kind::Char, 'r'},  {16, HotkeyKey::Kind::Char, 'y'},
    {17, HotkeyKey::Kind::Char, 't'},  {31, HotkeyKey::Kind::Char, 'o'},
    {32, HotkeyKey::Kind::Char, 'u'},  {34, HotkeyKey::Kind::Char, 'i'},
    {35, HotkeyKey::Kind::Char, 'p'},  {37, HotkeyKey::Kind::Char, 'l'},
    {38, HotkeyKey::Kind::Char, 'j'},  {40, HotkeyKey::Kind::Char, 'k'},
    {45, HotkeyKey::Kind::Char, 'n'},  {46, HotkeyKey::Kind::Char, 'm'},
    {18, HotkeyKey::Kind::Char, '1'},  {19, HotkeyKey::Kind::Char, '2'},
    {20, HotkeyKey::Kind::Char, '3'},  {21, HotkeyKey::Kind::Char, '4'},
    {23, HotkeyKey::Kind::Char, '5'},  {22, HotkeyKey::Kind::Char, '6'},
    {26, HotkeyKey::Kind::Char, '7'},  {28, HotkeyKey::Kind::Char, '8'},
    {25, HotkeyKey::Kind::Char, '9'},  {29, HotkeyKey::Kind::Char, '0'},
    {49, HotkeyKey::Kind::Space, 0},
    {122, HotkeyKey::Kind::Function, 1},  {120, HotkeyKey::Kind::Function, 2},
    {99, HotkeyKey::Kind::Function, 3},   {118, HotkeyKey::Kind::Function, 4},
    {96, HotkeyKey::Kind::Function, 5},   {97, HotkeyKey::Kind::Function, 6},
    {98, HotkeyKey::Kind::Function, 7},   {100, HotkeyKey::Kind::Function, 8},
    {101, HotkeyKey::Kind::Function, 9},  {109, HotkeyKey::Kind::Function, 10},
    {103, HotkeyKey::Kind::Function, 11}, {111, HotkeyKey::Kind::Function, 12},
}};

// The modifier keys a modifier change is acted on for, with the device-dependent flag bit
// that tells whether the key is down after the change. Caps Lock and Function are not here.
constexpr std::array<std::pair<std::int64_t, std::uint64_t>, 8> kModifierBits{{
    {54, 0x10}, {55, 0x08}, {56, 0x02}, {58, 0x20}, {59, 0x01}, {60, 0x04}, {61, 0x40}, {62, 0x2000},
}};

constexpr std::uint64_t kAbortFlags = flag::control | flag::option | flag::command;
// Enough to tell a press that missed keys went by from a counter that was reset or jumped.
constexpr std::uint32_t kMostMissedKeys = 999;

bool nothing_held(const lurvin_prefs::hotkey::Modifiers& m) {
    return !m.ctrl && !m.shift && !m.alt && !m.win;
}

}  // namespace

std::optional<char32_t> event_character(std::u16string_view text) {
    const auto is_high = [](char16_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto is_low = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    if (text.size() == 1 && !is_high(text[0]) && !is_low(text[0])) return text[0];
    if (text.size() == 2 && is_high(text[0]) && is_low(text[1])) {
        return 0x10000 + ((char32_t{text[0]} - 0xD800) << 10) + (char32_t{text[1]} - 0xDC00);
    }
    return std::nullopt;
}

bool is_modifier_key(std::int64_t keycode) { return keycode >= 54 && keycode <= 63; }

Key classify(std::int64_t keycode, std::uint64_t flags, std::optional<char32_t> character) {
    // A shortcut, never a letter: Shift alone does not count, it only makes capitals.
    if ((flags & kAbortFlags) != 0) return Key::abort();
    for (const auto& fixed : kFixedKeys) {
        if (fixed.keycode == keycode) return fixed.key;
    }
    if (!character) return Key::boundary();
    // Keypad digits are for numbers, not for VNI tone marks.
    if ((flags & flag::numeric_pad) != 0 && *character >= U'0' && *character <= U'9') {
        return Key::boundary();
    }
    if (*character >= 0x21 && *character <= 0x7E) return Key::character(*character);
    return Key::boundary();
}

std::optional<HotkeyKey> hotkey_key(std::int64_t keycode) {
    for (const auto& place : kHotkeyPlaces) {
        if (place.keycode != keycode) continue;
        switch (place.kind) {
            case HotkeyKey::Kind::Char: return HotkeyKey::character(place.value);
            case HotkeyKey::Kind::Function: return HotkeyKey::function(place.value);
            case HotkeyKey::Kind::Space: return HotkeyKey::space();
        }
    }
    return std::nullopt;
}

lurvin_prefs::hotkey::Modifiers modifiers(std::uint64_t flags) {
    return {(flags & flag::control) != 0, (flags & flag::shift) != 0, (flags & flag::option) != 0,
            (flags & flag::command) != 0};
}

MissedKeys missed_keys(std::uint32_t count, std::uint32_t last, bool check_missed,
                       bool reread_now) {
    MissedKeys m;
    m.missed = count - last - 1;  // wraps when the count did not move or went back
    // A last count of 0 means no key press was seen yet: nothing can have been missed.
    m.read = reread_now ||
             (check_missed && m.missed >= 1 && m.missed <= kMostMissedKeys && last != 0);
    return m;
}

bool moved(const Place& word, const Place& key) {
    const bool other_process = word.pid != 0 && key.pid != 0 && word.pid != key.pid;
    const bool other_element = word.element && key.element && *word.element != *key.element;
    return other_process || other_element;
}

bool follow_place(TapState& state, const Place& key) {
    const bool away = moved(state.word_place, key);
    if (away) {
        // Its line too: a Backspace must not reach back into words of another field.
        state.engine.reset();
        state.word_place = {};
    }
    if (key.pid != 0) state.word_place.pid = key.pid;
    if (key.element) state.word_place.element = key.element;
    return away;
}

std::optional<Action> hotkey_step(TapState& state, std::int64_t keycode, std::uint64_t flags) {
    state.ctrl_alone = false;
    const auto action = state.matcher.on_key(KeyEvent{hotkey_key(keycode), true, false},
                                             modifiers(flags), state.settings.hotkeys.bindings());
    // With the settings program in front, the user may be recording a new hotkey: the old one
    // must reach it as an ordinary key.
    if (state.front_is_settings) return std::nullopt;
    return action;
}

EngineAnswer engine_step(lurvin_core::engine::Engine& engine, Key key,
                         const std::optional<std::u32string>& kept_word) {
    EngineAnswer a;
    if (kept_word && key.is_char() && screen::is_alphanumeric(key.ch()) && engine.is_empty()) {
        engine.resume(*kept_word);
        a.resumed = true;
    }
    a.output = engine.process(key);
    return a;
}

KeyResult key_press(TapState& state, const KeyPress& press, bool paused,
                    const std::optional<std::u32string>& kept_word) {
    KeyResult r;
    if (const auto action = hotkey_step(state, press.keycode, press.flags)) {
        r.route = KeyResult::Route::Hotkey;
        r.hotkey = action;
        return r;
    }
    if (!state.settings.enabled || paused) return r;

    r.character = event_character(press.text);
    if (is_modifier_key(press.keycode)) {
        r.route = KeyResult::Route::ModifierKey;
        return r;
    }
    r.route = KeyResult::Route::Engine;
    r.key = classify(press.keycode, press.flags, r.character);
    auto answer = engine_step(state.engine, r.key, kept_word);
    r.output = std::move(answer.output);
    r.resumed = answer.resumed;
    return r;
}

ModifierResult modifier_change(TapState& state, std::int64_t keycode, std::uint64_t flags,
                               bool paused) {
    ModifierResult r;
    const auto* entry = [&]() -> const std::pair<std::int64_t, std::uint64_t>* {
        for (const auto& e : kModifierBits) {
            if (e.first == keycode) return &e;
        }
        return nullptr;
    }();
    if (!entry) return r;
    const bool down = (flags & entry->second) != 0;
    const auto held = modifiers(flags);
    const auto action = state.matcher.on_key(KeyEvent{std::nullopt, down, true}, held,
                                             state.settings.hotkeys.bindings());
    if (action && !state.front_is_settings) r.hotkey = action;

    if (down) {
        state.ctrl_alone = held.ctrl && !held.shift && !held.alt && !held.win;
        return r;
    }
    const bool was_alone = std::exchange(state.ctrl_alone, false);
    if (was_alone && nothing_held(held) && state.settings.enabled && !paused) {
        r.verbatim = state.engine.process(Key::verbatim());
    }
    return r;
}

void mouse_press(TapState& state) {
    state.engine.reset();
    state.ctrl_alone = false;
    state.matcher = {};
}

platform::Verdict apply_output(platform::Platform& platform, const Statics& statics,
                               platform::TapProxy proxy, const platform::Event& event,
                               const Output& output) {
    if (output.kind == Output::Kind::PassThrough) return platform::Verdict::pass;
    input::send_replace(platform, statics, proxy, output.backspaces, output.insert);
    if (output.kind == Output::Kind::ReplaceThenKey) {
        // The key itself follows its replacement, marked so that the tap lets it by.
        platform::Event copy = event;
        copy.set_integer_field(platform::field::source_user_data, SYNTHETIC_MARKER);
        platform.tap_post(proxy, copy);
    }
    return platform::Verdict::swallow;
}

}  // namespace lurvin_app::app::tap
