// Replays every committed seed of the engine fuzz target (crash inputs found by fuzzing
// included) under the same invariants, so that the normal test run guards them too.
#include "lurvin_core/dict.hpp"
#include "support/engine_check.hpp"
#include "support/typing_keys.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(EngineInvariants, HoldForEveryFuzzSeed) {
    const std::filesystem::path dir =
        std::filesystem::path(LURVIN_SOURCE_DIR) / "core/fuzz/corpus/engine_fuzz";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        const auto error =
            lurvin_test::check_engine_case(lurvin_test::decode_case(bytes.data(), bytes.size()));
        EXPECT_FALSE(error.has_value()) << entry.path().filename() << ": " << error.value_or("");
        ++seeds;
    }
    EXPECT_GT(seeds, 10);
}

// Every syllable of the dictionary, its letters and tone.
std::vector<lurvin_test::DictSyllable> dictionary_syllables() {
    std::vector<lurvin_test::DictSyllable> out;
    for (std::string_view row : lurvin_core::dict::SYLLABLES) {
        auto s = lurvin_test::parse_dict_key(lurvin_core::text::from_utf8(row));
        EXPECT_TRUE(s.has_value()) << row;
        if (s) out.push_back(std::move(*s));
    }
    return out;
}

// The keys that type `s` in the method of `config`: none where Telex has no keys for it.
std::string keys_of(const lurvin_core::config::Config& config, const lurvin_test::DictSyllable& s,
                    lurvin_test::Case letter_case) {
    return config.method == lurvin_core::config::Method::Vni
               ? lurvin_test::vni_keys(s.letters, s.tone, letter_case)
               : lurvin_test::telex_keys(s.letters, s.tone, letter_case).value_or("");
}

// Every syllable of the dictionary typed into one line, some of them taken back by a Backspace
// and typed again: the engine answers every key as an engine that always takes the full way,
// in each method, tone style, charset and with English restoration off.
TEST(EngineInvariants, HoldForEveryDictionarySyllable) {
    using lurvin_core::config::Method;
    using lurvin_core::engine::Key;
    std::vector<lurvin_test::EngineCase> cases(5);
    cases[1].config.auto_restore = false;
    cases[2].config.tone_style = lurvin_core::config::ToneStyle::Modern;
    cases[3].config.charset = lurvin_core::charset::Charset::Tcvn3;
    cases[4].config.method = Method::Vni;
    const std::vector<lurvin_test::DictSyllable> syllables = dictionary_syllables();
    for (lurvin_test::EngineCase& c : cases) {
        std::size_t n = 0;
        for (const lurvin_test::DictSyllable& s : syllables) {
            const lurvin_test::Case letter_case =
                n % 7 == 0 ? lurvin_test::Case::Title : lurvin_test::Case::Lower;
            const std::string keys = keys_of(c.config, s, letter_case);
            for (char k : keys) c.keys.push_back(Key::character(static_cast<unsigned char>(k)));
            if (n % 3 == 0 && !keys.empty()) {
                c.keys.push_back(Key::backspace());
                c.keys.push_back(Key::character(static_cast<unsigned char>(keys.back())));
            }
            c.keys.push_back(Key::character(n % 11 == 10 ? U'.' : U' '));
            if (n % 11 == 10) c.keys.push_back(Key::character(U' '));
            ++n;
        }
        const auto error = lurvin_test::check_engine_case(c);
        EXPECT_FALSE(error.has_value()) << error.value_or("");
    }
}

// Every syllable of the dictionary with a tone, its tone key pressed again, which takes the tone
// back and types the key: in small letters, capitals and with the second press in the other
// case (which the doubled-key rule looks at), after another tone, after a Backspace that left
// the word a seed, in each method, in both tone styles and without the spelling check.
TEST(EngineInvariants, HoldWhereATonePressedAgainIsTakenBack) {
    using lurvin_core::config::Method;
    using lurvin_core::engine::Key;
    std::vector<lurvin_test::EngineCase> cases(3);
    cases[1].config.tone_style = lurvin_core::config::ToneStyle::Modern;
    cases[1].config.spell_check = false;
    cases[2].config.method = Method::Vni;
    const std::vector<lurvin_test::DictSyllable> syllables = dictionary_syllables();
    for (lurvin_test::EngineCase& c : cases) {
        std::size_t n = 0;
        for (const lurvin_test::DictSyllable& s : syllables) {
            if (s.tone == 0) continue;
            const lurvin_test::Case letter_case =
                n % 5 == 0 ? lurvin_test::Case::Upper : lurvin_test::Case::Lower;
            const std::string keys = keys_of(c.config, s, letter_case);
            if (keys.size() < 2) continue;
            char again = keys.back();
            if (n % 3 == 1 && again >= 'A') again ^= 0x20;  // a letter in the other case
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (n % 4 == 2 && i + 1 == keys.size()) {
                    c.keys.push_back(Key::backspace());
                    c.keys.push_back(Key::character(static_cast<unsigned char>(keys[i - 1])));
                }
                if (n % 4 == 3 && i + 1 == keys.size()) {  // another tone first
                    const char other = c.config.method == Method::Vni ? '0' + s.tone % 5 + 1
                                                                       : "sfrxj"[s.tone % 5];
                    c.keys.push_back(Key::character(static_cast<unsigned char>(other)));
                }
                c.keys.push_back(Key::character(static_cast<unsigned char>(keys[i])));
            }
            c.keys.push_back(Key::character(static_cast<unsigned char>(again)));
            c.keys.push_back(Key::character(U' '));
            ++n;
        }
        const auto error = lurvin_test::check_engine_case(c);
        EXPECT_FALSE(error.has_value()) << error.value_or("");
    }
}

// Lines where the English restoration re-types earlier words and puts them back, so that what
// the history keeps of them changes.
TEST(EngineInvariants, HoldWhereTheRestorationRetypesEarlierWords) {
    for (std::u32string_view line :
         {U"this file this nghieemj vaf this ", U"file this nghieemj this test ",
          U"this this file ", U"thiss vaf this docker this "}) {
        lurvin_test::EngineCase c;
        for (char32_t k : line) c.keys.push_back(lurvin_core::engine::Key::character(k));
        const auto error = lurvin_test::check_engine_case(c);
        EXPECT_FALSE(error.has_value()) << error.value_or("");
    }
}

}  // namespace
