#pragma once
// Test helpers for driving the engine with UTF-8 texts.

#include <string>
#include <string_view>

#include "lurvin_core/engine.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_test {

using lurvin_core::config::Config;
using lurvin_core::config::Method;
using lurvin_core::engine::Engine;
using lurvin_core::engine::Key;
using lurvin_core::engine::Output;

inline Config method(Method m) {
    Config c;
    c.method = m;
    return c;
}

// What stands on screen after typing `keys` ("\b" is Backspace, "\x1b" Escape).
inline std::string sim(const Config& config, std::string_view keys) {
    Engine e(config);
    return lurvin_core::text::to_utf8(
        lurvin_core::engine::simulate(e, lurvin_core::text::from_utf8(keys)));
}

inline std::string sim(std::string_view keys) { return sim(Config{}, keys); }

inline Key ch(char32_t c) { return Key::character(c); }

// Feeds each character of `keys` as a Char.
inline void type(Engine& e, std::string_view keys) {
    for (char32_t c : lurvin_core::text::from_utf8(keys)) e.process(Key::character(c));
}

inline Output replace(std::size_t n, std::string_view text) {
    return Output::replace(n, lurvin_core::text::from_utf8(text));
}
inline Output replace_then_key(std::size_t n, std::string_view text) {
    return Output::replace_then_key(n, lurvin_core::text::from_utf8(text));
}
inline const Output kPass = Output::pass_through();

}  // namespace lurvin_test

namespace lurvin_core::engine {
// Readable assertion failures.
inline void PrintTo(const Output& o, std::ostream* os) { *os << debug_text(o); }
inline void PrintTo(Key k, std::ostream* os) { *os << debug_text(k); }
}  // namespace lurvin_core::engine
