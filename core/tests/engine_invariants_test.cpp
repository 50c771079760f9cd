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
    for (lurvin_test::EngineCase& c : cases) {
        std::size_t n = 0;
        for (std::string_view row : lurvin_core::dict::SYLLABLES) {
            const auto s = lurvin_test::parse_dict_key(lurvin_core::text::from_utf8(row));
            ASSERT_TRUE(s.has_value()) << row;
            const lurvin_test::Case letter_case =
                n % 7 == 0 ? lurvin_test::Case::Title : lurvin_test::Case::Lower;
            const std::string keys =
                c.config.method == Method::Vni
                    ? lurvin_test::vni_keys(s->letters, s->tone, letter_case)
                    : lurvin_test::telex_keys(s->letters, s->tone, letter_case).value_or("");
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
