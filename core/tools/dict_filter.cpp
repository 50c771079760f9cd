// Reads candidate syllables (UTF-8, one a line, lower case NFC) and prints the dictionary key of
// each one the spelling check accepts as a complete syllable. Used by gen_dict.py; the corpus
// holds foreign words and name fragments, and this drops the ones the engine could never
// produce.
#include "lurvin_core/dict.hpp"
#include "lurvin_core/letter.hpp"
#include "lurvin_core/spell.hpp"
#include "lurvin_core/syllable.hpp"
#include "lurvin_core/text.hpp"

#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

using lurvin_core::letter::Letter;

// The letters and tone of one syllable; nothing when a character is not a Vietnamese letter
// or two characters carry a tone.
std::optional<std::pair<std::vector<Letter>, std::uint8_t>> read_syllable(const std::u32string& word) {
    std::vector<Letter> letters;
    std::uint8_t tone = 0;
    for (char32_t c : word) {
        auto parsed = Letter::parse(c);
        if (!parsed) return std::nullopt;
        if (parsed->second != 0) {
            if (tone != 0) return std::nullopt;
            tone = parsed->second;
        }
        letters.push_back(parsed->first);
    }
    if (letters.empty()) return std::nullopt;
    return std::pair{std::move(letters), tone};
}

}  // namespace

int main() {
    namespace core = lurvin_core;
    std::string line;
    while (std::getline(std::cin, line)) {
        auto word = core::text::decode_utf8(line);
        if (!word) continue;
        auto syllable = read_syllable(*word);
        if (!syllable) continue;
        auto& [letters, tone] = *syllable;
        core::syllable::normalize(letters);
        if (core::spell::check(letters, tone) != core::spell::Valid) continue;
        if (!core::spell::is_complete(letters, tone)) continue;
        std::cout << core::dict::key(letters, tone) << '\n';
    }
    return 0;
}
