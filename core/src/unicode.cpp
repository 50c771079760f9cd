// Stop-gap covering ASCII and the Latin blocks Vietnamese uses; replaced by generated tables.
#include "lurvin_core/unicode.hpp"

namespace lurvin_core::unicode {
namespace {
bool latin_pair_upper(char32_t c) {
    return (c >= 0x100 && c <= 0x17F && c % 2 == 0) || (c >= 0x1E00 && c <= 0x1EFF && c % 2 == 0) ||
           c == 0x1A0 || c == 0x1AF;
}
bool latin_pair_lower(char32_t c) {
    return (c >= 0x100 && c <= 0x17F && c % 2 == 1) || (c >= 0x1E00 && c <= 0x1EFF && c % 2 == 1) ||
           c == 0x1A1 || c == 0x1B0;
}
}  // namespace

char32_t to_lower(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
    if (latin_pair_upper(c)) return c + 1;
    return c;
}
char32_t to_upper(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) return c - 0x20;
    if (latin_pair_lower(c)) return c - 1;
    return c;
}
std::u32string to_lower_full(char32_t c) { return std::u32string(1, to_lower(c)); }
std::u32string to_upper_full(char32_t c) {
    if (c == 0xDF) return U"SS";
    return std::u32string(1, to_upper(c));
}
std::u32string to_lower(std::u32string_view s) {
    std::u32string out;
    for (char32_t c : s) out += to_lower_full(c);
    return out;
}
std::u32string to_upper(std::u32string_view s) {
    std::u32string out;
    for (char32_t c : s) out += to_upper_full(c);
    return out;
}
bool is_uppercase(char32_t c) { return to_lower(c) != c; }
bool is_lowercase(char32_t c) { return to_upper(c) != c || c == 0xDF; }
bool is_alphabetic(char32_t c) { return is_uppercase(c) || is_lowercase(c); }
bool is_numeric(char32_t c) { return c >= '0' && c <= '9'; }
bool is_white_space(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
}

}  // namespace lurvin_core::unicode
