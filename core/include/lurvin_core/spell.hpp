#pragma once
// Whether a normalized letter list with its tone is, or can still become, a Vietnamese
// syllable. Nothing here allocates.

#include "lurvin_core/letter.hpp"
#include "lurvin_core/syllable.hpp"

#include <cstdint>
#include <optional>
#include <span>

namespace lurvin_core::spell {

using letter::Letter;

// Grades of check().
enum : int {
    Valid = 0,       // a syllable, or a valid beginning of one
    NotValid = 1,    // not valid as it stands, but more keys may mend it
    Impossible = 2,  // cannot become a Vietnamese syllable
};

int check(std::span<const Letter> letters, std::uint8_t tone);
// The same with the parse of the letters already made.
int check(std::span<const Letter> letters, const syllable::Syllable& s, std::uint8_t tone);

// The check reads a letter as a code of six bits: 1 to 26 for a to z, then ă â ê ô ơ ư đ, and 0
// for a base outside a to z. The codes of a word of up to CODED_LETTERS letters pack into one
// integer, from the first letter up, which a caller may keep up a letter at a time.
using LetterCodes = std::uint64_t;
constexpr std::size_t CODED_LETTERS = 10;
std::uint8_t marked_code_of(const Letter& l);  // code_of for a letter with a mark
// Inline: a plain letter is what a key adds to a word most of the time.
inline std::uint8_t code_of(const Letter& l) {
    const std::uint32_t i = l.base - U'a';  // wraps to a large value below "a"
    if (i >= 26) return 0;
    if (l.mark == letter::NoMark) return static_cast<std::uint8_t>(i + 1);
    return marked_code_of(l);
}
// None for more than CODED_LETTERS letters, and when a letter has the code 0, which the check
// finds impossible.
std::optional<LetterCodes> letter_codes(std::span<const Letter> letters);
// check with the letters' codes already packed (at most CODED_LETTERS letters, none of them 0).
int check(std::span<const Letter> letters, const syllable::Syllable& s, LetterCodes codes,
          std::uint8_t tone);
// is_complete with the letters' codes packed.
bool is_complete(const syllable::Syllable& s, LetterCodes codes, std::uint8_t tone);

// Whether a syllable may end here ("tiê" may not, "cát" may, "càt" may not).
bool is_complete(std::span<const Letter> letters, std::uint8_t tone);
bool is_complete(std::span<const Letter> letters, const syllable::Syllable& s, std::uint8_t tone);

// Whether the plain text of the letters is one of the vowel nuclei of Vietnamese ("oeo", "iê").
bool is_nucleus(std::span<const Letter> letters);

// A capital abbreviation with Đ: 2 to 16 capitals without tone, one of them Đ ("HĐND").
bool is_caps_stroke_abbrev(std::span<const Letter> letters, std::uint8_t tone);

}  // namespace lurvin_core::spell
