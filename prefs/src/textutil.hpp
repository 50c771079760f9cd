#pragma once
// Small text helpers shared by the settings reader and writer (UTF-8 in, UTF-8 out).

#include <string>
#include <string_view>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"

namespace lurvin_prefs::textutil {

inline std::u32string_view trim(std::u32string_view s) {
    using lurvin_core::unicode::is_white_space;
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

inline std::string trim(std::string_view s) {
    return lurvin_core::text::to_utf8(trim(lurvin_core::text::from_utf8(s)));
}

inline bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

inline bool has_control(std::string_view s) {
    for (const char32_t c : lurvin_core::text::from_utf8(s))
        if (is_control(c)) return true;
    return false;
}

// A value holding a line end would start a line of its own in the file; every control
// character becomes a space so that nothing a value holds can be read back as a setting.
inline std::string without_controls(std::string_view s) {
    std::u32string chars = lurvin_core::text::from_utf8(s);
    for (char32_t& c : chars)
        if (is_control(c)) c = U' ';
    return lurvin_core::text::to_utf8(chars);
}

}  // namespace lurvin_prefs::textutil
