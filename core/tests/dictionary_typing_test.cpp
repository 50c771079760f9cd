// Every syllable of the dictionary, typed with its canonical keys in Telex and VNI, in lower,
// title and upper case, with both tone placements, comes back through simulate followed by a
// space.
#include "lurvin_core/config.hpp"
#include "lurvin_core/dict.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/text.hpp"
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

class DictionaryTyping : public ::testing::TestWithParam<std::tuple<Method, ToneStyle>> {};

TEST_P(DictionaryTyping, EverySyllableTypesBack) {
    const auto [method, style] = GetParam();
    Config config;
    config.method = method;
    config.tone_style = style;
    const Placement placement =
        style == ToneStyle::Modern ? Placement::Modern : Placement::Traditional;
    const std::string prefix = std::string(method == Method::Vni ? "vni" : "telex") + "/" +
                               (style == ToneStyle::Modern ? "modern" : "traditional") + "/";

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
                       ::testing::Values(ToneStyle::Traditional, ToneStyle::Modern)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param) == Method::Vni ? "Vni" : "Telex") +
               (std::get<1>(info.param) == ToneStyle::Modern ? "Modern" : "Traditional");
    });

}  // namespace
