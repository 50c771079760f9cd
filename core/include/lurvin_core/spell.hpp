#pragma once
// Whether a normalized letter list with its tone is, or can still become, a Vietnamese
// syllable. Nothing here allocates.

#include "lurvin_core/letter.hpp"
#include "lurvin_core/syllable.hpp"

#include <atomic>
#include <cstddef>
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

// The grades of the words a typist goes through most: every syllable the spelling tables spell,
// with its nucleus also without marks (as typed before the mark key), and every beginning of
// one. The check looks a word up here before it grades it the long way; the table is built in
// spell.cpp when the program starts. Inline, as nearly every key asks it.
namespace known_words {

// The longest syllable, "nghiêng".
constexpr std::size_t MAX_LETTERS = 7;

// About 17,000 words, in twice as many slots of a hash table with linear probing. A slot holds
// the letter codes of a word of at most MAX_LETTERS letters (42 bits), the start and end of its
// nucleus (3 bits each), a bit telling the slot is taken, and two bits of grade for each of the
// six tones: 1 Valid, 2 NotValid, 0 not known (a failure may be a capital abbreviation's). 0 is
// an empty slot.
constexpr unsigned SLOT_BITS = 15;
constexpr std::size_t SLOTS = std::size_t{1} << SLOT_BITS;
constexpr std::uint64_t TAKEN = std::uint64_t{1} << 48;
constexpr unsigned GRADES_SHIFT = 49;
constexpr std::uint64_t KEY_MASK = (std::uint64_t{1} << GRADES_SHIFT) - 1;

// The slots once built; none until then.
extern std::atomic<const std::uint64_t*> slots;

inline std::uint64_t key_of(LetterCodes codes, const syllable::Syllable& s) {
    return codes | std::uint64_t{s.vowel_begin} << 42 | std::uint64_t{s.vowel_end} << 45 | TAKEN;
}
inline std::size_t slot_of(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - SLOT_BITS));
}

// The grade of a well-formed word of at most MAX_LETTERS letters, parsed as `s`, or -1 when
// the table does not know it.
inline int find(const std::uint64_t* table, LetterCodes codes, const syllable::Syllable& s,
                std::uint8_t tone) {
    const std::uint64_t key = key_of(codes, s);
    for (std::size_t i = slot_of(key);; i = (i + 1) & (SLOTS - 1)) {
        const std::uint64_t slot = table[i];
        if ((slot & KEY_MASK) == key) {
            return static_cast<int>((slot >> (GRADES_SHIFT + 2 * tone)) & 3) - 1;
        }
        if (slot == 0) return -1;
    }
}

}  // namespace known_words

// check with the letters' codes already packed (at most CODED_LETTERS letters, none of them 0),
// the long way.
int check_long(std::span<const Letter> letters, const syllable::Syllable& s, LetterCodes codes,
               std::uint8_t tone);

// check with the letters' codes already packed (at most CODED_LETTERS letters, none of them 0).
inline int check(std::span<const Letter> letters, const syllable::Syllable& s, LetterCodes codes,
                 std::uint8_t tone) {
    const std::uint64_t* table = known_words::slots.load(std::memory_order_acquire);
    if (table != nullptr && letters.size() <= known_words::MAX_LETTERS && s.well_formed) {
        const int grade = known_words::find(table, codes, s, tone);
        if (grade >= 0) return grade;
    }
    return check_long(letters, s, codes, tone);
}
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
