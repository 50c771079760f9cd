/*
 * Checks how decode turns the first bytes from a terminal into one key press of a US keyboard. A
 * table pairs byte strings with the expected kind, key and number of bytes consumed, and a loop
 * runs decode on each row; a second test covers input that no known key produces. The flag passed
 * along says whether the input is complete, which decides between waiting for more and settling
 * for the shorter reading.
 */
#include <gtest/gtest.h>

#include "lurvin_app/console/keys.hpp"
#include "lurvin_app/platform.hpp"

namespace lurvin_app::console::keys {
namespace {

using Kind = Read::Kind;
constexpr std::uint64_t kShift = platform::flag::shift, kControl = platform::flag::control,
                        kOption = platform::flag::option, kCommand = platform::flag::command;

// complete is decode's second argument. The same lone Escape byte is a key when it is true, but
// Incomplete with 0 bytes used when it is false, so a caller can keep the byte and try again with
// more input.
struct KeyCase {
    const char* name;
    // A view carries its own length, so the Control+Space row can hold a single zero byte, where a
    // C string would end.
    std::string_view bytes;
    bool complete;
    Kind kind;
    Key key;
    std::size_t used;
};

TEST(Keys, TerminalBytesAreKeysOfTheUsKeyboard) {
    // Shift sits in Key's bool for characters such as V, but in the flags for special keys such as
    // Shift+Left. The number after the semicolon is one plus Shift 1, Option 2, Control 4 and
    // Command 8: 7 - 1 = 6 gives Option and Control.
    const std::vector<KeyCase> cases = {
        {"a letter", "t", true, Kind::Key, {17, false, 0}, 1},
        {"a capital takes Shift", "V", true, Kind::Key, {9, true, 0}, 1},
        {"shifted punctuation", "?", true, Kind::Key, {44, true, 0}, 1},
        {"a digit", "7", true, Kind::Key, {26, false, 0}, 1},
        {"Space", " ", true, Kind::Key, {code::Space, false, 0}, 1},
        {"Return from a terminal's carriage return", "\r", true, Kind::Key, {code::Return, false, 0}, 1},
        {"Tab", "\t", true, Kind::Key, {code::Tab, false, 0}, 1},
        {"Backspace as DEL", "\x7f", true, Kind::Key, {code::Delete, false, 0}, 1},
        {"Backspace as BS", "\x08", true, Kind::Key, {code::Delete, false, 0}, 1},
        {"a lone Escape once nothing follows", "\x1b", true, Kind::Key, {code::Escape, false, 0}, 1},
        {"a lone Escape may still be a sequence's start", "\x1b", false, Kind::Incomplete, {}, 0},
        {"Control and a letter", "\x0b", true, Kind::Key, {40, false, kControl}, 1},
        {"Control+Space", std::string_view("\0", 1), true, Kind::Key, {code::Space, false, kControl}, 1},
        {"Alt is Option", "\x1bk", true, Kind::Key, {40, false, kOption}, 2},
        {"Alt with Control", "\x1b\x0b", true, Kind::Key, {40, false, kOption | kControl}, 2},
        {"Left arrow", "\x1b[D", true, Kind::Key, {code::Left, false, 0}, 3},
        {"Up arrow in application mode", "\x1bOA", true, Kind::Key, {code::Up, false, 0}, 3},
        {"Shift+Left", "\x1b[1;2D", true, Kind::Key, {code::Left, false, kShift}, 6},
        {"Control+Option+Right", "\x1b[1;7C", true, Kind::Key, {code::Right, false, kControl | kOption}, 6},
        {"Meta counts as Command", "\x1b[1;9C", true, Kind::Key, {code::Right, false, kCommand}, 6},
        {"F1", "\x1bOP", true, Kind::Key, {122, false, 0}, 3},
        {"F5", "\x1b[15~", true, Kind::Key, {96, false, 0}, 5},
        {"Control+F12", "\x1b[24;5~", true, Kind::Key, {111, false, kControl}, 7},
        {"Forward Delete", "\x1b[3~", true, Kind::Key, {117, false, 0}, 4},
        {"Shift+Tab", "\x1b[Z", true, Kind::Key, {code::Tab, false, kShift}, 3},
        {"half a sequence waits", "\x1b[1;", false, Kind::Incomplete, {}, 0},
        {"Alt+[ alone", "\x1b[", true, Kind::Key, {33, false, kOption}, 2},
        {"only the first key is taken", "ab", true, Kind::Key, {0, false, 0}, 1},
        {"Control+] is the front end's", "\x1d", true, Kind::Prefix, {}, 1},
        {"Control+C leaves", "\x03", true, Kind::Interrupt, {}, 1},
    };
    for (const auto& c : cases) {
        const auto r = decode(c.bytes, c.complete);
        EXPECT_EQ(r.kind, c.kind) << c.name;
        EXPECT_EQ(r.used, c.used) << c.name;
        // The other rows leave key as {}, which is only a filler and is not compared.
        if (c.kind == Kind::Key) {
            EXPECT_EQ(r.key, c.key) << c.name;
        }
    }
}

TEST(Keys, CharactersNoUsKeyTypesAreReportedWhole) {
    const auto r = decode("ệx", true);
    EXPECT_EQ(r.kind, Kind::Untypeable);
    EXPECT_EQ(r.text, "ệ");
    EXPECT_EQ(r.used, std::string_view("ệ").size()) << "the x after it is a key of its own";
    // The character takes three bytes in UTF-8, so its first two must wait rather than count as
    // untypeable.
    EXPECT_EQ(decode(std::string_view("ệ").substr(0, 2), false).kind, Kind::Incomplete)
        << "half a character waits for the rest";
    EXPECT_EQ(decode("\x1b[57~", true).kind, Kind::Untypeable) << "a sequence of no known key";
}

}  // namespace
}  // namespace lurvin_app::console::keys
