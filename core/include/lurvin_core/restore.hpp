#pragma once
// Tests on words that decide whether a committed word was meant as English: whether a text is
// a Vietnamese syllable, whether it shows that the line is English, and whether a doubled key
// that cancelled a transformation reads as an English double letter.

#include <cstddef>
#include <string_view>

namespace lurvin_core::engine {

// Every character is a Vietnamese letter, and the letters with the tone of the last character
// that carries one form a valid, complete syllable ("nghiệm", "thí"; not "file", "tiê").
bool is_vietnamese(std::u32string_view text);

// An all-ASCII word that tells the line is English: an ambiguous English word or "the"; or a
// word with a lower-case letter and a vowel, of 3 characters or more, that is no Vietnamese
// syllable. Capitals alone ("HDDD") never count.
bool is_english_evidence(std::u32string_view text);

// Whether the key at `i`, which cancelled a transformation by being typed again, reads as an
// English double letter given the keys after it: "ff" before a vowel or a final "s" ("offer",
// "cuffs"), "rr" before a vowel ("error"), "ss" with a vowel later but not "ssh" ("lesson").
bool english_double(std::u32string_view keys, std::size_t i);

}  // namespace lurvin_core::engine
