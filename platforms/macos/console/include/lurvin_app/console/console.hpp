#pragma once
// The three ways `lurvin` is driven from a terminal here. Each runs on a thread of its own
// once the input method's run loop runs, and returns when it is done or the session ended.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::console {

// Standard input is a terminal: keys go in one by one while the screen shows the session.
// The terminal is put back as it was on every way out, signals included.
void interactive(sim::Session& session, int in, int out);

// Standard input is not a terminal: each line is typed followed by Return, and that line of
// the editor is printed. Characters that no key of a US keyboard types are reported on `err`.
void lines(sim::Session& session, std::istream& in, std::ostream& out, std::ostream& err);

// `--typetest`: the self-test's lines of the debug log at `log`, then "N passed, M failed".
// The exit status: 0 only when the test ran to its end, ran a case and no case failed.
int typetest(sim::Session& session, const std::string& log, std::ostream& out);

// ---- Parts of the above, as plain functions.

// Input that no key types, named so that it shows and never acts on the terminal: a character
// that shows itself in quotes ("ệ"), a control or invisible character by its code (\x1b,
// U+FEFF), a byte that is not part of any UTF-8 character by its value (\xff). Each name once.
struct Stray {
    std::string characters;  // names of characters, ", " between them
    std::string not_utf8;    // names of bytes that are not UTF-8
    // The character or the lone byte at the start of `bytes`; returns the bytes it took.
    std::size_t add(std::string_view bytes);
    // One line for the user; empty when nothing was added.
    std::string describe() const;
};
// Every character and byte of `bytes`.
Stray name_stray(std::string_view bytes);

// The character at the start of `bytes` and its length in bytes; no character when the first
// byte begins no well-formed UTF-8 character (the length is then 1).
struct Utf8Unit {
    std::optional<char32_t> c;
    std::size_t size = 1;
};
Utf8Unit first_unit(std::string_view bytes);

// The message of a debug log line (the milliseconds before it taken off).
std::string_view log_message(std::string_view line);

// The self-test as its log lines tell it.
struct TestProgress {
    bool stopped = false;           // it stopped before its end
    std::optional<int> status;      // set once it has ended
    std::string summary;            // "N passed, M failed", once it has ended
};
void follow(TestProgress& progress, std::string_view message);

}  // namespace lurvin_app::console
