#pragma once
// One letter of a syllable: lower-case base, vowel or consonant mark, case, and the key that
// made it. A syllable is a list of letters plus one tone (0 none, 1 sắc, 2 huyền, 3 hỏi,
// 4 ngã, 5 nặng) for the whole word.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "lurvin_core/inline_vector.hpp"

namespace lurvin_core::letter {

// Values of Letter::mark. A mark only shows on a base that can carry it (circumflex on a, e, o;
// breve on a; horn on o, u; stroke on d); elsewhere it is kept but not rendered.
enum : std::uint8_t { NoMark = 0, Circumflex = 1, Breve = 2, Horn = 3, Stroke = 4 };

struct Letter {
    char32_t base = 0;              // lower case, without mark; "a" to "z" for Vietnamese letters
    std::optional<char32_t> key;    // the key that made this letter by a rule; none if typed as itself
    bool upper = false;
    std::uint8_t mark = NoMark;

    Letter() = default;
    // The letter typed by the key `c`: its lower case as base, capital when `c` is upper case.
    explicit Letter(char32_t c) {
        if (c < 0x80) {  // every key of a typing method
            upper = c >= U'A' && c <= U'Z';
            base = upper ? c + (U'a' - U'A') : c;
        } else {
            set_beyond_ascii(c);
        }
    }

    // The letter and tone that render back to `c`; nothing for digits, punctuation and letters
    // outside Vietnamese (ñ, ç, ...).
    static std::optional<std::pair<Letter, std::uint8_t>> parse(char32_t c);

    // One precomposed character; the tone only shows on the twelve vowels.
    char32_t render(std::uint8_t tone) const;  // defined after RENDERED below

    // With its mark, lower case, without tone: the form the spelling tables are keyed by.
    // Inline, as the spelling check of every key asks it of every letter.
    constexpr char32_t plain() const {
        switch (mark) {
            case Circumflex:
                return base == U'a' ? U'â' : base == U'e' ? U'ê' : base == U'o' ? U'ô' : base;
            case Breve: return base == U'a' ? U'ă' : base;
            case Horn: return base == U'o' ? U'ơ' : base == U'u' ? U'ư' : base;
            case Stroke: return base == U'd' ? U'đ' : base;
            default: return base;
        }
    }

    // Base a, e, i, o, u or y (so ă, â, ê, ô, ơ, ư are vowels and đ is not).
    constexpr bool is_vowel() const {
        constexpr std::uint32_t vowels = 1u << (U'a' - U'a') | 1u << (U'e' - U'a') |
                                         1u << (U'i' - U'a') | 1u << (U'o' - U'a') |
                                         1u << (U'u' - U'a') | 1u << (U'y' - U'a');
        const std::uint32_t i = base - U'a';  // wraps to a large value below "a"
        return i < 26 && ((vowels >> i) & 1u) != 0;
    }

    // The mark is one that this base can show.
    constexpr bool shows_mark() const { return mark != NoMark && plain() != base; }

    bool operator==(const Letter&) const = default;

private:
    void set_beyond_ascii(char32_t c);
    char32_t render_other(std::uint8_t tone) const;  // a base outside a to z, or odd values
};

// Every letter with a base a to z, a mark and a tone, small [0] and capital [1], rendered ahead:
// the rendering of a word is a lookup per letter.
constexpr std::size_t MARK_COUNT = 5;
constexpr std::size_t TONE_COUNT = 6;
using RenderTable =
    std::array<std::array<std::array<std::array<char32_t, TONE_COUNT>, 26>, MARK_COUNT>, 2>;
extern const RenderTable RENDERED;

inline char32_t Letter::render(std::uint8_t tone) const {
    const std::uint32_t i = base - U'a';  // wraps to a large value below "a"
    // Most letters are plain ones.
    if (i < 26 && (mark | tone) == 0) return upper ? base - (U'a' - U'A') : base;
    if (i < 26 && mark < MARK_COUNT && tone < TONE_COUNT) return RENDERED[upper ? 1 : 0][mark][i][tone];
    return render_other(tone);
}

static_assert(std::is_trivially_copyable_v<Letter>);

// The letters of a word; the longest syllable has 7, so 16 hold every word but runs of keys.
using Letters = InlineVector<Letter, 16>;

// The plain forms of the letters in order ("tiêng" for the letters of "Tiếng").
std::u32string plain_text(std::span<const Letter> letters);

// Whether the plain text of `letters` is exactly `plain`; no allocation.
bool plain_equals(std::span<const Letter> letters, std::u32string_view plain);

}  // namespace lurvin_core::letter
