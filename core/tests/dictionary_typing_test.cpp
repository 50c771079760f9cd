// Every syllable of the dictionary, typed with its canonical keys in Telex and VNI, in lower,
// title and upper case, with both tone placements, with and without the dictionary check,
// comes back through simulate followed by a space.
#include "lurvin_core/config.hpp"
#include "lurvin_core/dict.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/text.hpp"
#include "engine_support.hpp"
#include "support/typing_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

using lurvin_core::config::Method;
using lurvin_core::config::ToneStyle;
using lurvin_core::config::Config;
using lurvin_core::engine::Engine;
using lurvin_core::text::from_utf8;
using lurvin_core::text::to_utf8;
using lurvin_test::Case;
using lurvin_test::Placement;

// Known faults of the engine, reported and waiting for a fix: "method/style/case/key".
// Keep this empty once they are mended; an entry that passes again fails the test.
const std::vector<std::string> kKnownFailures = {};

std::string case_name(Case c) {
    return c == Case::Lower ? "lower" : (c == Case::Title ? "title" : "upper");
}

class DictionaryTyping : public ::testing::TestWithParam<std::tuple<Method, ToneStyle, bool>> {};

TEST_P(DictionaryTyping, EverySyllableTypesBack) {
    const auto [method, style, use_dictionary] = GetParam();
    Config config;
    config.method = method;
    config.tone_style = style;
    config.use_dictionary = use_dictionary;
    const Placement placement =
        style == ToneStyle::Modern ? Placement::Modern : Placement::Traditional;
    const std::string prefix = std::string(method == Method::Vni ? "vni" : "telex") + "/" +
                               (style == ToneStyle::Modern ? "modern" : "traditional") + "/" +
                               (use_dictionary ? "dictionary" : "spelling") + "/";

    ASSERT_GT(lurvin_core::dict::SYLLABLES.size(), 5000u);
    std::vector<std::string> failures;
    std::vector<std::string> unexpected;
    int untypeable = 0;
    for (std::string_view row : lurvin_core::dict::SYLLABLES) {
        const auto s = lurvin_test::parse_dict_key(from_utf8(row));
        ASSERT_TRUE(s.has_value()) << "dictionary row of an unknown form: " << row;
        for (Case c : {Case::Lower, Case::Title, Case::Upper}) {
            const std::optional<std::string> typed =
                method == Method::Vni ? lurvin_test::vni_keys(s->letters, s->tone, c)
                                      : lurvin_test::telex_keys(s->letters, s->tone, c);
            if (!typed) {
                ++untypeable;
                continue;
            }
            const std::string& keys = *typed;
            const std::u32string want = lurvin_test::spell(s->letters, s->tone, placement, c) + U" ";
            Engine engine(config);
            const std::u32string got = lurvin_core::engine::simulate(engine, from_utf8(keys + " "));
            const std::string id = prefix + case_name(c) + "/" + std::string(row);
            const bool known = std::find(kKnownFailures.begin(), kKnownFailures.end(), id) !=
                               kKnownFailures.end();
            if (got != want) {
                failures.push_back(id);
                if (!known) {
                    unexpected.push_back(id + ": keys \"" + keys + " \" give \"" + to_utf8(got) +
                                         "\", expected \"" + to_utf8(want) + "\"");
                }
            } else if (known) {
                unexpected.push_back(id + " is listed as a known failure but types back now");
            }
        }
    }
    // A handful of corpus rows ("dđ") have no keys in Telex at all.
    EXPECT_LE(untypeable, 10);
    std::string report;
    for (std::size_t i = 0; i < unexpected.size() && i < 40; ++i) {
        report += unexpected[i] + "\n";
    }
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " unexpected results ("
                                    << failures.size() << " failures in all):\n"
                                    << report;
}

INSTANTIATE_TEST_SUITE_P(
    MethodsAndStyles, DictionaryTyping,
    ::testing::Combine(::testing::Values(Method::Telex, Method::Vni),
                       ::testing::Values(ToneStyle::Traditional, ToneStyle::Modern),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == Method::Vni ? "Vni" : "Telex") +
               (std::get<1>(info.param) == ToneStyle::Modern ? "Modern" : "Traditional") +
               (std::get<2>(info.param) ? "Dictionary" : "Spelling");
    });

// Everyday syllables that an earlier list lacked, so that with the dictionary on they came
// back as their raw keys.
TEST(DictionaryTyping, EverydaySyllablesStayWithTheDictionaryOn) {
    const struct {
        const char* telex;
        const char* vni;
        const char* shown;
    } cases[] = {
        {"canhs buoomf ", "canh1 buo6m2 ", "cánh buồm "},
        {"buwowngs ", "buong71 ", "bướng "},
        {"buwowm ", "buom7 ", "bươm "},
        {"mair ", "mai3 ", "mải "},
        {"sungx ", "sung4 ", "sũng "},
        {"pheeux ", "pheu64 ", "phễu "},
        {"quaayj ", "quay65 ", "quậy "},
        {"rutj ", "rut5 ", "rụt "},
    };
    for (const auto& c : cases) {
        Config config;
        config.use_dictionary = true;
        EXPECT_EQ(lurvin_test::sim(config, c.telex), c.shown) << c.telex;
        config.method = Method::Vni;
        EXPECT_EQ(lurvin_test::sim(config, c.vni), c.shown) << c.vni;
    }
}

// With the dictionary on, a word that spells no syllable of it is given back as typed. These
// words of the English lists come back as typed only thanks to the dictionary (without it
// "boots" stays "bốt"); a list rebuilt from a larger corpus must keep them coming back.
TEST(DictionaryTyping, EnglishWordsStayRestoredWithTheDictionaryOn) {
    Config config;
    config.use_dictionary = true;
    for (const char* word : {
             "arm", "away", "bias", "boar", "boast", "boom", "boost", "boots", "bore", "born",
             "busy", "chaps", "charm", "cheer", "chips", "choir", "chore", "chose", "coast",
             "dawn", "deem", "disc", "does", "doom", "door", "doors", "dose", "down", "dust",
             "ex", "gas", "gasp", "gist", "goes", "gown", "harm", "her", "here", "hoax", "horn",
             "is", "loser", "major", "more", "norm", "nose", "of", "or", "ox", "oxen", "pair",
             "past", "pawn", "peer", "per", "perm", "pest", "poor", "pore", "pose", "post",
             "puree", "queue", "roar", "roast", "rose", "row", "see", "seem", "sofa", "sore",
             "sworn", "taxi", "teens", "tense", "term", "those", "tore", "torn", "town", "tryst",
             "turn", "turns", "vast", "virus", "war", "wax", "worm", "worn", "wrong"}) {
        const std::string typed = std::string(word) + " ";
        EXPECT_EQ(lurvin_test::sim(config, typed), typed);
    }
}

}  // namespace
