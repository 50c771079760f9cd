// Reads candidate syllables (UTF-8, one a line, lower case NFC) and answers each with a line:
// its dictionary key when the spelling check accepts it as a complete syllable, else an empty
// line. Used by gen_dict.py; the corpus holds foreign words and name fragments, and this drops
// the ones the engine could never produce.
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

// The key of a candidate line, or "" when it is no complete syllable.
std::string key_of(const std::string& line) {
    namespace core = lurvin_core;
    auto word = core::text::decode_utf8(line);
    if (!word) return {};
    auto syllable = read_syllable(*word);
    if (!syllable) return {};
    auto& [letters, tone] = *syllable;
    core::syllable::normalize(letters);
    if (core::spell::check(letters, tone) != core::spell::Valid) return {};
    if (!core::spell::is_complete(letters, tone)) return {};
    return core::dict::key(letters, tone);
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << key_of(line) << '\n';
    }
    return 0;
}
