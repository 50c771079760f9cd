/*
 * Judges text by its spelling, keeping no state: whether it is a finished Vietnamese syllable,
 * whether it points to English, and whether the keys after an f, r or s fit an English double. The
 * English judgement asks the Vietnamese one last, after its word list and cheaper tests. Upper and
 * lower case are told apart only where a word wholly in capitals is too weak a sign.
 */
#include "lurvin_core/restore.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "lurvin_core/english.hpp"
#include "lurvin_core/letter.hpp"
#include "lurvin_core/spell.hpp"
#include "lurvin_core/syllable.hpp"

namespace lurvin_core::engine {
namespace {

using letter::Letter;

// Longer words are never syllables (not even capital abbreviations), so a fixed buffer does.
constexpr std::size_t MAX_LETTERS = 16;

constexpr char32_t ascii_lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}
constexpr bool is_ascii_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
constexpr bool is_vowel_key(char32_t c) {
    c = ascii_lower(c);
    return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u' || c == U'y';
}

}  // namespace

bool is_vietnamese(std::u32string_view text) {
    if (text.size() > MAX_LETTERS) return false;
    std::array<Letter, MAX_LETTERS> letters{};
    std::uint8_t tone = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto parsed = Letter::parse(text[i]);
        if (!parsed) return false;
        letters[i] = parsed->first;
        // The last toned letter decides; toneless letters after it leave the tone alone.
        if (parsed->second != 0) tone = parsed->second;
    }
    const std::span<Letter> word(letters.data(), text.size());
    const syllable::Syllable s = syllable::parse(word);
    syllable::normalize(word, s);
    // Valid alone also admits unfinished words: "cac" passes check, but a stop final is complete
    // only with tone 1 or 5, so "cac" fails here and "các" passes.
    return spell::check(word, s, tone) == spell::Valid && spell::is_complete(word, s, tone);
}

bool is_english_evidence(std::u32string_view text) {
    if (!std::all_of(text.begin(), text.end(), is_ascii_letter)) return false;
    // The listed words and "the" are taken before the tests below, which would refuse some: "or"
    // for its length, "the" as the complete syllable th and e. They count in capitals too.
    if (english::is_ambiguous(text)) return true;
    if (text.size() == 3 && ascii_lower(text[0]) == U't' && ascii_lower(text[1]) == U'h' &&
        ascii_lower(text[2]) == U'e') {
        return true;
    }
    const bool has_lower =
        std::any_of(text.begin(), text.end(), [](char32_t c) { return c >= U'a' && c <= U'z'; });
    if (!has_lower) return false;
    return std::any_of(text.begin(), text.end(), is_vowel_key) && text.size() >= 3 &&
           !is_vietnamese(text);
}

bool english_double(std::u32string_view keys, std::size_t i) {
    if (i >= keys.size()) return false;
    const char32_t c = ascii_lower(keys[i]);
    const bool at_end = i + 1 == keys.size();
    const char32_t n = at_end ? 0 : ascii_lower(keys[i + 1]);
    const std::u32string_view after = keys.substr(i + 1);
    const bool vowel_after = std::any_of(after.begin(), after.end(), is_vowel_key);
    // f and s accept a vowel anywhere after them, r only as the very next key: with i at 1, "afte"
    // gives true and "arte" false.
    switch (c) {
        case U'f':
            return vowel_after || (n == U's' && i + 2 == keys.size());
        case U'r':
            return !at_end && is_vowel_key(n);
        case U's':
            return vowel_after && n != U'h';
        default:
            return false;
    }
}

}  // namespace lurvin_core::engine
