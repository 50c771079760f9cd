#pragma once
// Test helper: the letters and tone of a written syllable ("Tiếng" -> T i ê n g, tone 1).

#include "lurvin_core/letter.hpp"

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

}  // namespace lurvin_test
