#pragma once
// Key combinations bound to the input method's three actions, and their recogniser.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lurvin_prefs::hotkey {

// Bindings are searched in this order; the first match wins.
enum class Action : std::uint8_t { Toggle, Method, Settings };
inline constexpr std::array<Action, 3> ACTIONS = {Action::Toggle, Action::Method, Action::Settings};

// The key part of a combination, meant by its position on a US keyboard.
struct HotkeyKey {
    enum class Kind : std::uint8_t { Char, Function, Space };
    Kind kind = Kind::Space;
    char value = 0;  // Char: 'a'..'z' or '0'..'9'; Function: 1..12

    static HotkeyKey character(char c);  // an ASCII letter (stored lower-case) or digit
    static HotkeyKey function(int n);
    static HotkeyKey space() { return {}; }
    bool operator==(const HotkeyKey&) const = default;
};

struct Modifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;  // Option
    bool win = false;  // Command
    bool operator==(const Modifiers&) const = default;
};

struct Hotkey {
    std::optional<HotkeyKey> key;  // none: modifiers alone, fired on release
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool win = false;

    Modifiers modifiers() const { return {ctrl, shift, alt, win}; }

    // The text form stored in settings.ini ("ctrl+shift", "ctrl+alt+k", "f5"); nullopt when
    // the text does not parse or the combination is not valid.
    static std::optional<Hotkey> parse(std::string_view spec);
    bool is_valid() const;
    // Part texts in the order Control, Option, Shift, Command, key, with the given names of
    // the four modifiers; the key as "K", "7", "F5" or "Space".
    std::vector<std::string> named_parts(const std::array<std::string_view, 4>& names) const;
    std::string to_spec() const;
    std::string fmt() const;  // "Control+Option+K"
    bool operator==(const Hotkey&) const = default;
};

struct Binding {
    Action action;
    Hotkey hotkey;
};

// The bound slots in action order, without allocating (the event tap asks for them per key).
struct Bindings {
    std::array<Binding, 3> items{};
    std::size_t count = 0;
    std::span<const Binding> span() const { return {items.data(), count}; }
    operator std::span<const Binding>() const { return span(); }
};

struct Hotkeys {
    std::optional<Hotkey> toggle = Hotkey{.key = std::nullopt, .ctrl = true, .shift = true};
    std::optional<Hotkey> method;
    std::optional<Hotkey> settings;

    std::optional<Hotkey>& slot(Action action);
    const std::optional<Hotkey>& slot(Action action) const;
    Bindings bindings() const;
    // Gives `action` the combination (none clears its slot only). Any other action holding
    // the same combination loses it; gives the last such action.
    std::optional<Action> assign(Action action, const std::optional<Hotkey>& hotkey);
    bool operator==(const Hotkeys&) const = default;
};

struct KeyEvent {
    std::optional<HotkeyKey> key;  // none for other keys and for modifier changes
    bool press = false;            // for a modifier change: the modifier went down
    bool modifier_change = false;
};

// Modifier-only combinations arm on the press of their exact modifiers and fire on the
// first release; key combinations fire on key-down with exactly their modifiers.
struct HotkeyMatcher {
    std::optional<Action> armed;

    std::optional<Action> on_key(const KeyEvent& event, const Modifiers& now,
                                 std::span<const Binding> bindings);
};

}  // namespace lurvin_prefs::hotkey
