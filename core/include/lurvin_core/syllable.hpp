#pragma once
// A letter list split into initial consonants, vowel nucleus and final consonants, the horn
// repairs of "uo", and rendering with the tone on the right vowel.

#include "lurvin_core/letter.hpp"
#include "lurvin_core/types.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lurvin_core::syllable {

using letter::Letter;

// Three consecutive ranges over a letter list: initial [0, vowel_begin), nucleus
// [vowel_begin, vowel_end), final [vowel_end, len).
struct Syllable {
    std::size_t vowel_begin = 0;
    std::size_t vowel_end = 0;
    std::size_t len = 0;
    bool well_formed = true;  // false when a vowel comes again after the final consonants

    bool has_vowel() const { return vowel_end > vowel_begin; }
    bool has_final() const { return len > vowel_end; }
    std::size_t nucleus_size() const { return vowel_end - vowel_begin; }

    bool operator==(const Syllable&) const = default;
};

// "gi" and "qu" are the initial when another vowel follows ("gia", "quyên"), the nucleus
// otherwise ("gì", "qu").
Syllable parse(std::span<const Letter> letters);

// The parse of `letters` out of the parse `s` of the same letters but the last: a letter added
// at the end extends the part it follows, except that a vowel after "gi" or "qu" may make them
// the initial, which takes a parse of the whole.
// Inline: the engine asks it of most keys.
inline Syllable parse_extended(std::span<const Letter> letters, const Syllable& s) {
    const std::size_t n = letters.size();
    if (n >= 64) return parse(letters);
    const bool vowel = letters[n - 1].is_vowel();
    // A vowel as third letter, after a vowel that is the second, is where "gi" and "qu" may
    // become the initial.
    if (n == 3 && vowel && s.vowel_begin == 1 && s.vowel_end == 2 &&
        (letters[0].base == U'g' || letters[0].base == U'q')) {
        return parse(letters);
    }
    if (!vowel) {
        if (!s.has_vowel()) return Syllable{n, n, n, true};
        return Syllable{s.vowel_begin, s.vowel_end, n, s.well_formed};
    }
    if (!s.has_vowel()) return Syllable{n - 1, n, n, true};
    if (s.has_final()) return Syllable{s.vowel_begin, s.vowel_end, n, false};
    return Syllable{s.vowel_begin, n, n, s.well_formed};
}

// ư followed by o inside a word becomes ươ ("nguwoi" -> "ngươi"), and ưo after h, th, kh with no
// final becomes uơ ("thuở").
void normalize(std::span<Letter> letters);

// The text of the letters with the tone placed on its vowel; no tone is shown without a vowel.
std::u32string render(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style);
void render(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style,
            std::u32string& out);  // appends
// Writes one character per letter into `out`, which holds exactly letters.size() of them.
void render_into(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style,
                 std::span<char32_t> out);

// Index of the letter that carries the tone, or len when none does.
std::size_t tone_position(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style);

// A copy of the letters in `room`, normalized; `s` is their parse.
std::span<const Letter> normalized_copy(std::span<const Letter> letters, const Syllable& s,
                                        letter::Letters& room);

// A horned u is the only letter that leads normalize to change anything.
constexpr bool is_horned_u(const Letter& l) { return l.base == U'u' && l.mark == letter::Horn; }
inline bool may_normalize(std::span<const Letter> letters) {
    return std::any_of(letters.begin(), letters.end(), is_horned_u);
}

// The letters as normalize leaves them, `s` being their parse: the letters themselves when it
// would change nothing, else a normalized copy made in `room`. Inline: the engine asks it on
// every key.
inline std::span<const Letter> normalized(std::span<const Letter> letters, const Syllable& s,
                                          letter::Letters& room) {
    return may_normalize(letters) ? normalized_copy(letters, s, room) : letters;
}

// The same three with the parse of the letters already made, for callers that need it more
// than once per key. normalize only moves marks within the nucleus, so the parse of a letter
// list is also the parse of its normalized form.
// Returns whether it changed a letter.
bool normalize(std::span<Letter> letters, const Syllable& s);
// tone_position for a nucleus of two vowels or more, which looks at the letters.
std::size_t tone_position_in_nucleus(std::span<const Letter> letters, const Syllable& s,
                                     config::ToneStyle style);
// Inline, as a tone key asks it: without a tone, a vowel, or with one vowel the letters need no
// look.
inline std::size_t tone_position(std::span<const Letter> letters, const Syllable& s,
                                 std::uint8_t tone, config::ToneStyle style) {
    if (tone == 0 || !s.has_vowel()) return s.len;
    if (s.nucleus_size() == 1) return s.vowel_begin;
    return tone_position_in_nucleus(letters, s, style);
}
void render_into(std::span<const Letter> letters, const Syllable& s, std::uint8_t tone,
                 config::ToneStyle style, std::span<char32_t> out);

}  // namespace lurvin_core::syllable
