#pragma once
// The built-in English word lists behind the restoration of English words. Lookups compare
// ASCII letters without case and never allocate.

#include <span>
#include <string>
#include <string_view>

namespace lurvin_core::english {

// Common English words, kept as typed when the English-words option is on.
bool is_common(std::u32string_view word);
// English words whose Telex keys also spell a Vietnamese syllable ("this", "test").
bool is_ambiguous(std::u32string_view word);
// English words that end in a doubled letter ("pass", "buff").
bool is_double_letter(std::u32string_view word);

// The lists themselves, ascending by bytes.
std::span<const std::string_view> common_words();
std::span<const std::string_view> ambiguous_words();
std::span<const std::string_view> double_letter_words();

}  // namespace lurvin_core::english
