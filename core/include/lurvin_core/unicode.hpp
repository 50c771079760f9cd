#pragma once
// Character properties and case mappings the engine needs, from compact generated tables.

#include <string>

namespace lurvin_core::unicode {

// Simple (single-character) case mappings; a character without a mapping maps to itself.
char32_t to_lower(char32_t c);
char32_t to_upper(char32_t c);

// Full case mappings (one character may become several: "ß" upper-cases to "SS").
std::u32string to_lower_full(char32_t c);
std::u32string to_upper_full(char32_t c);
std::u32string to_lower(std::u32string_view s);
std::u32string to_upper(std::u32string_view s);

bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);  // any Numeric_Type (Nd, Nl, No and CJK numerals)
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
bool is_white_space(char32_t c);

}  // namespace lurvin_core::unicode
