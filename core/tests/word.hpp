#pragma once
// Test helper: the letters and tone of a written syllable ("Tiếng" -> T i ê n g, tone 1).

#include "lurvin_core/letter.hpp"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace lurvin_test {

struct Word {
    std::vector<lurvin_core::letter::Letter> letters;
    std::uint8_t tone = 0;
};

// Every character must parse as a letter and at most one may carry a tone.
inline Word word(std::u32string_view text) {
    Word w;
    for (char32_t c : text) {
        const auto parsed = lurvin_core::letter::Letter::parse(c);
        if (!parsed) throw std::invalid_argument("not a letter in test word");
        w.letters.push_back(parsed->first);
        if (parsed->second != 0) {
            if (w.tone != 0) throw std::invalid_argument("two tones in test word");
            w.tone = parsed->second;
        }
    }
    return w;
}

// Calls `fn` with every list of up to `max_len` letters over `alphabet`; returns how many.
template <class Fn>
std::size_t for_each_letter_list(const std::vector<lurvin_core::letter::Letter>& alphabet,
                                 std::size_t max_len, Fn fn) {
    const std::size_t n = alphabet.size();
    std::size_t count = 0;
    std::vector<lurvin_core::letter::Letter> letters;
    for (std::size_t len = 0; len <= max_len; ++len) {
        std::size_t combinations = 1;
        for (std::size_t i = 0; i < len; ++i) combinations *= n;
        for (std::size_t code = 0; code < combinations; ++code) {
            letters.clear();
            for (std::size_t i = 0, rest = code; i < len; ++i, rest /= n) {
                letters.push_back(alphabet[rest % n]);
            }
            fn(letters);
            ++count;
        }
    }
    return count;
}

// The letters of `text`, every character one letter as a key types it, with `marked` holding
// the same number of characters: 0 for none, else the mark's value (1 circumflex, 2 breve, 3
// horn, 4 stroke).
inline std::vector<lurvin_core::letter::Letter> marked_letters(std::u32string_view text,
                                                               std::u32string_view marks) {
    std::vector<lurvin_core::letter::Letter> out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        lurvin_core::letter::Letter l(text[i]);
        l.mark = static_cast<std::uint8_t>(marks[i] - U'0');
        out.push_back(l);
    }
    return out;
}

}  // namespace lurvin_test
