/*
 * Turns hotkey text such as "ctrl+shift+f5" into a Hotkey and back, keeps one hotkey slot per
 * action, and decides from key events which action fires. Text enters through parse, which returns
 * only combinations that is_valid accepts, while to_spec and fmt both build on named_parts.
 * Hotkeys::assign empties another slot holding the same hotkey, and bindings lists the filled
 * slots for the matcher. HotkeyMatcher keeps one piece of state between events, the action armed
 * by a modifier-only hotkey, so events must reach it in the order they happen.
 */
#include "lurvin_prefs/hotkey.hpp"

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "textutil.hpp"

namespace lurvin_prefs::hotkey {
namespace {

// named_parts picks names by position, so both tables must keep the order ctrl, alt, shift, win.
constexpr std::array<std::string_view, 4> SPEC_NAMES = {"Ctrl", "Alt", "Shift", "Win"};
constexpr std::array<std::string_view, 4> DISPLAY_NAMES = {"Control", "Option", "Shift", "Command"};

bool is_ascii_alnum(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
}

// "f" and an unsigned decimal number 1 to 12 (leading zeros allowed, so "f01" is F1).
std::optional<int> function_number(std::u32string_view piece) {
    if (piece.size() < 2 || piece[0] != U'f') return std::nullopt;
    piece.remove_prefix(1);
    int n = 0;
    for (const char32_t c : piece) {
        if (c < U'0' || c > U'9') return std::nullopt;
        n = n * 10 + static_cast<int>(c - U'0');
        // Checking after each digit keeps n at 12 or less before the next multiplication, so a
        // long number cannot overflow: "f123" goes 1, 12, 123 and is refused.
        if (n > 12) return std::nullopt;
    }
    if (n < 1) return std::nullopt;
    return n;
}

std::string join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) {
        if (!out.empty()) out += '+';
        out += p;
    }
    return out;
}

}  // namespace

// Letters are stored in lower case, so 'A' and 'a' give equal keys; named_parts raises them again
// for output.
HotkeyKey HotkeyKey::character(char c) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return {Kind::Char, c};
}

HotkeyKey HotkeyKey::function(int n) { return {Kind::Function, static_cast<char>(n)}; }

std::optional<Hotkey> Hotkey::parse(std::string_view spec) {
    Hotkey hk;
    const std::u32string text = lurvin_core::text::from_utf8(spec);
    std::u32string_view rest = text;
    for (;;) {
        // Without a further '+', substr takes all that is left. An empty piece, as in "ctrl++a" or
        // after a trailing '+', matches no branch and refuses the whole text.
        const size_t plus = rest.find(U'+');
        const std::u32string piece =
            lurvin_core::unicode::to_lower(textutil::trim(rest.substr(0, plus)));
        if (piece == U"ctrl") hk.ctrl = true;
        else if (piece == U"shift") hk.shift = true;
        else if (piece == U"alt") hk.alt = true;
        else if (piece == U"win") hk.win = true;
        else if (piece == U"space") hk.key = HotkeyKey::space();
        else if (piece.size() == 1 && is_ascii_alnum(piece[0]))
            hk.key = HotkeyKey::character(static_cast<char>(piece[0]));
        else if (const auto n = function_number(piece)) hk.key = HotkeyKey::function(*n);
        else return std::nullopt;
        if (plus == std::u32string_view::npos) break;
        rest.remove_prefix(plus + 1);
    }
    if (!hk.is_valid()) return std::nullopt;
    return hk;
}

// Modifiers alone need at least two, a function key needs none, and the other keys need one:
// "ctrl+shift" and "f5" pass, "ctrl" and "a" do not.
bool Hotkey::is_valid() const {
    const int mods = int{ctrl} + int{shift} + int{alt} + int{win};
    if (!key) return mods >= 2;
    if (key->kind == HotkeyKey::Kind::Function) return key->value >= 1 && key->value <= 12;
    return mods >= 1;
}

std::vector<std::string> Hotkey::named_parts(const std::array<std::string_view, 4>& names) const {
    std::vector<std::string> parts;
    if (ctrl) parts.emplace_back(names[0]);
    if (alt) parts.emplace_back(names[1]);
    if (shift) parts.emplace_back(names[2]);
    if (win) parts.emplace_back(names[3]);
    if (key) {
        switch (key->kind) {
        case HotkeyKey::Kind::Char: {
            char c = key->value;
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            parts.emplace_back(1, c);
            break;
        }
        case HotkeyKey::Kind::Function:
            parts.push_back("F" + std::to_string(int{key->value}));
            break;
        case HotkeyKey::Kind::Space:
            parts.emplace_back("Space");
            break;
        }
    }
    return parts;
}

// Lower case gives the words parse knows. The order is fixed, so "Shift+Ctrl+A" comes back as
// "ctrl+shift+a".
std::string Hotkey::to_spec() const {
    std::string spec = join(named_parts(SPEC_NAMES));
    for (char& c : spec)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return spec;
}

std::string Hotkey::fmt() const { return join(named_parts(DISPLAY_NAMES)); }

std::optional<Hotkey>& Hotkeys::slot(Action action) {
    switch (action) {
    case Action::Method: return method;
    case Action::Settings: return settings;
    case Action::Toggle: break;
    }
    return toggle;
}

const std::optional<Hotkey>& Hotkeys::slot(Action action) const {
    // Casting const away is sound here because the other overload only picks a member and writes
    // nothing.
    return const_cast<Hotkeys*>(this)->slot(action);
}

Bindings Hotkeys::bindings() const {
    Bindings out;
    for (const Action a : ACTIONS)
        if (const auto& hk = slot(a)) out.items[out.count++] = Binding{a, *hk};
    return out;
}

// The action set last wins: an equal hotkey elsewhere is cleared, and the action that lost it is
// returned. An empty hotkey just clears the slot and displaces nothing.
std::optional<Action> Hotkeys::assign(Action action, const std::optional<Hotkey>& hotkey) {
    std::optional<Action> displaced;
    if (hotkey) {
        for (const Action other : ACTIONS) {
            if (other == action || slot(other) != hotkey) continue;
            slot(other).reset();
            displaced = other;
        }
    }
    slot(action) = hotkey;
    return displaced;
}

std::optional<Action> HotkeyMatcher::on_key(const KeyEvent& event, const Modifiers& now,
                                            std::span<const Binding> bindings) {
    if (event.modifier_change) {
        // A modifier-only hotkey fires on release, since at the press a further key may still
        // follow. Taking the armed action clears it, so letting go of ctrl and then shift fires
        // once.
        if (!event.press) {
            const auto fired = armed;
            armed.reset();
            return fired;
        }
        armed.reset();
        for (const auto& b : bindings) {
            if (!b.hotkey.key && b.hotkey.modifiers() == now) {
                armed = b.action;
                break;
            }
        }
        return std::nullopt;
    }
    if (!event.press) return std::nullopt;
    // Any other key pressed in between disarms, even one the event cannot name, so ctrl+shift+a
    // does not also fire ctrl+shift.
    armed.reset();
    // Two empty optionals compare equal, so without this return an unnamed key would match a
    // modifier-only hotkey below.
    if (!event.key) return std::nullopt;
    for (const auto& b : bindings)
        if (b.hotkey.key == event.key && b.hotkey.modifiers() == now) return b.action;
    return std::nullopt;
}

}  // namespace lurvin_prefs::hotkey
