#include "lurvin_core/syllable.hpp"

#include <bit>

namespace lurvin_core::syllable {
namespace {

bool is(const Letter& l, char32_t base, std::uint8_t mark) { return l.base == base && l.mark == mark; }

// "gi" and "qu" before another vowel are the initial: the nucleus starts after them.
std::size_t nucleus_start(std::span<const Letter> letters, std::size_t first_vowel) {
    if (first_vowel == 1 && letters.size() >= 3 && letters[2].is_vowel() &&
        letters[1].mark == letter::NoMark &&
        ((is(letters[0], U'g', letter::NoMark) && letters[1].base == U'i') ||
         (letters[0].base == U'q' && letters[1].base == U'u'))) {
        return 2;
    }
    return first_vowel;
}

// parse for a run of 64 letters or more, which no bit set holds.
Syllable parse_long(std::span<const Letter> letters) {
    const std::size_t len = letters.size();
    std::size_t a = 0;
    while (a < len && !letters[a].is_vowel()) ++a;
    a = nucleus_start(letters, a);
    std::size_t b = a;
    while (b < len && letters[b].is_vowel()) ++b;
    bool well_formed = true;
    for (std::size_t i = b; i < len; ++i) {
        if (letters[i].is_vowel()) well_formed = false;
    }
    return Syllable{a, b, len, well_formed};
}

}  // namespace

Syllable parse(std::span<const Letter> letters) {
    const std::size_t len = letters.size();
    if (len >= 64) return parse_long(letters);
    // The vowels as bits, so that the parts come from bit counts rather than from loops whose
    // ends the processor has to guess.
    std::uint64_t vowels = 0;
    for (std::size_t i = 0; i < len; ++i) {
        vowels |= static_cast<std::uint64_t>(letters[i].is_vowel()) << i;
    }
    const std::size_t a = nucleus_start(
        letters, vowels == 0 ? len : static_cast<std::size_t>(std::countr_zero(vowels)));
    const std::size_t b = a + static_cast<std::size_t>(std::countr_one(vowels >> a));
    const bool well_formed = (vowels >> b) == 0;
    return Syllable{a, b, len, well_formed};
}

void normalize(std::span<Letter> letters) { normalize(letters, parse(letters)); }

bool normalize(std::span<Letter> letters, const Syllable& s) {
    const std::size_t a = s.vowel_begin;
    const std::size_t b = s.vowel_end;
    bool changed = false;

    // Typing w on the u of "uo" marks only the u; the o takes the horn too as soon as anything
    // follows the pair, since ưo never stands inside a word.
    for (std::size_t i = a; i + 1 < b; ++i) {
        if (i + 2 < s.len && is(letters[i], U'u', letter::Horn) && is(letters[i + 1], U'o', letter::NoMark)) {
            letters[i + 1].mark = letter::Horn;
            changed = true;
        }
    }

    // After h, th and kh an open "ưo" is written uơ (huơ, thuở, khuơ).
    if (s.nucleus_size() == 2 && !s.has_final() && is(letters[a], U'u', letter::Horn) &&
        letters[a + 1].base == U'o') {
        const std::span<const Letter> initial = std::span<const Letter>(letters).first(a);
        if (letter::plain_equals(initial, U"h") || letter::plain_equals(initial, U"th") ||
            letter::plain_equals(initial, U"kh")) {
            letters[a].mark = letter::NoMark;
            letters[a].key.reset();
            letters[a + 1].mark = letter::Horn;
            changed = true;
        }
    }
    return changed;
}

std::span<const Letter> normalized_copy(std::span<const Letter> letters, const Syllable& s,
                                        letter::Letters& room) {
    room.assign(letters.begin(), letters.end());
    normalize(std::span<Letter>(room.data(), room.size()), s);
    return {room.data(), room.size()};
}

std::size_t tone_position(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style) {
    return tone_position(letters, parse(letters), tone, style);
}

std::size_t tone_position_in_nucleus(std::span<const Letter> letters, const Syllable& s,
                                     config::ToneStyle style) {
    const std::size_t a = s.vowel_begin;
    const std::size_t n = s.nucleus_size();
    for (std::size_t i = s.vowel_end; i-- > a;) {
        const Letter& l = letters[i];
        if (l.mark != letter::Stroke && l.shows_mark()) return i;
    }
    if (n >= 3 || s.has_final()) return a + 1;

    if (style == config::ToneStyle::Modern) {
        const char32_t x = letters[a].base;
        const char32_t y = letters[a + 1].base;
        if ((x == U'o' && (y == U'a' || y == U'e')) || (x == U'u' && y == U'y')) return a + 1;
    }
    return a;
}

void render(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style, std::u32string& out) {
    const std::size_t at = tone_position(letters, tone, style);
    for (std::size_t i = 0; i < letters.size(); ++i) out += letters[i].render(i == at ? tone : 0);
}

void render_into(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style,
                 std::span<char32_t> out) {
    render_into(letters, parse(letters), tone, style, out);
}

void render_into(std::span<const Letter> letters, const Syllable& s, std::uint8_t tone,
                 config::ToneStyle style, std::span<char32_t> out) {
    const std::size_t at = tone_position(letters, s, tone, style);
    for (std::size_t i = 0; i < letters.size(); ++i) out[i] = letters[i].render(i == at ? tone : 0);
}

std::u32string render(std::span<const Letter> letters, std::uint8_t tone, config::ToneStyle style) {
    std::u32string out;
    out.reserve(letters.size());
    render(letters, tone, style, out);
    return out;
}

}  // namespace lurvin_core::syllable
