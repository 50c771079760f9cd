#pragma once
// What a terminal sends for a key, read back as a key of the simulated US keyboard. Control
// and Shift come with the key when the terminal tells them; Option is Alt or Meta (the Escape
// prefix); Command has no key in a terminal and is held through the front end's own keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lurvin_app::console::keys {

// Key codes of the US (ANSI) keyboard that the front end names.
namespace code {
inline constexpr std::int64_t Return = 36, Tab = 48, Space = 49, Delete = 51, Escape = 53,
                              Command = 55, Shift = 56, Option = 58, Control = 59, Left = 123,
                              Right = 124, Down = 125, Up = 126;
}

// A key press of the simulated keyboard.
struct Key {
    std::int64_t code = 0;
    bool shift = false;           // the character's own Shift (a capital, "!")
    std::uint64_t modifiers = 0;  // event flags of the modifier keys held around it
    bool operator==(const Key&) const = default;
};

// One thing read from the terminal.
struct Read {
    enum class Kind : std::uint8_t {
        Key,         // a key of the keyboard
        Prefix,      // Control+]: the next key is one of the front end's own
        Interrupt,   // Control+C: leave
        Untypeable,  // a character no key of the US keyboard types
        Incomplete,  // the start of a sequence whose rest has not come yet
    };
    Kind kind = Kind::Incomplete;
    Key key;
    std::string text;  // Untypeable: the character, as UTF-8
    std::size_t used = 0;  // bytes taken from the input
    bool operator==(const Read&) const = default;
};

// The first key of `bytes`. `complete`: nothing more is coming for now, so a lone Escape is
// the Escape key rather than the start of a sequence.
Read decode(std::string_view bytes, bool complete);

}  // namespace lurvin_app::console::keys
