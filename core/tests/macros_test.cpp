/*
 * Tests the macro list and the defaults and equality of Config. A Macros object keeps pairs sorted
 * by key, and copies share one list until an insert gives the changed copy its own. Equality
 * therefore has to compare contents as well as recognise a shared list, and Config relies on it
 * because it holds a Macros.
 */
#include "lurvin_core/macros.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lurvin_core/config.hpp"
#include "lurvin_core/text.hpp"

using lurvin_core::macros::Macros;
using lurvin_core::macros::is_valid_key;

namespace {

// Inserts the pairs one at a time in the given order, so when a key is repeated the later text
// replaces the earlier one.
Macros make(std::initializer_list<std::pair<std::u32string, std::u32string>> pairs) {
    Macros m;
    for (const auto& [k, t] : pairs) m.insert(k, t);
    return m;
}

}  // namespace

TEST(Macros, ExpansionFollowsTheCaseOfTheWord) {
    const Macros m = make({{U"vn", U"Việt Nam"}, {U"k", U"không"}, {U"đc", U"được"}});
    // A word in all capitals gives a text in all capitals, but a single capital letter counts only
    // as a capitalised word: "K" gives "Không", not "KHÔNG". A mixed form such as "vN" gets the
    // text as stored.
    const struct {
        std::u32string word;
        std::optional<std::u32string> want;
    } cases[] = {
        {U"vn", U"Việt Nam"},  {U"Vn", U"Việt Nam"}, {U"VN", U"VIỆT NAM"}, {U"vN", U"Việt Nam"},
        {U"k", U"không"},      {U"K", U"Không"},     {U"ĐC", U"ĐƯỢC"},     {U"Đc", U"Được"},
        {U"vnx", std::nullopt}, {U"v", std::nullopt}, {U"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.expand(c.word), c.want) << lurvin_core::text::to_utf8(c.word);
    }
}

TEST(Macros, LongWordsAndEmptyListsExpandNothing) {
    // 32 characters is the longest key is_valid_key accepts, so a word of exactly that length must
    // still expand.
    const std::u32string key32(32, U'a');
    const Macros m = make({{key32, U"x"}});
    EXPECT_EQ(m.expand(key32), U"x");
    EXPECT_EQ(m.expand(key32 + U"a"), std::nullopt);
    EXPECT_EQ(Macros().expand(U"vn"), std::nullopt);
}

TEST(Macros, InsertKeepsKeysSortedAndUnique) {
    Macros m = make({{U"vn", U"Việt Nam"}, {U"vn", U"Vietnam"}});
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m.pairs()[0].text, U"Vietnam");

    // Keys are ordered by code point: "đ" is U+0111, above "z", so "đc" comes last.
    m = make({{U"c", U"3"}, {U"a", U"1"}, {U"đc", U"4"}, {U"b", U"2"}});
    std::vector<std::u32string> keys;
    for (const auto& p : m.pairs()) keys.push_back(p.key);
    EXPECT_EQ(keys, (std::vector<std::u32string>{U"a", U"b", U"c", U"đc"}));
}

TEST(Macros, InsertNeverChangesAListAnotherCopyHolds) {
    const Macros a = make({{U"a", U"1"}});
    Macros b = a;
    EXPECT_TRUE(b.shares_list_with(a));
    b.insert(U"b", U"2");
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 2u);
    EXPECT_FALSE(b.shares_list_with(a));

    Macros fresh;
    // The first insert needs a new list; writing in place would make the pair appear in other
    // default-constructed objects.
    fresh.insert(U"x", U"y");
    EXPECT_TRUE(Macros().empty()) << "the shared empty list was written";
}

TEST(Macros, EqualWhenSharedOrSamePairsInOrder) {
    const Macros a = make({{U"a", U"1"}, {U"b", U"2"}});
    EXPECT_EQ(a, Macros(a));
    EXPECT_EQ(a, make({{U"b", U"2"}, {U"a", U"1"}}));
    EXPECT_NE(a, make({{U"a", U"1"}, {U"b", U"3"}}));
    EXPECT_NE(a, Macros());
    EXPECT_EQ(Macros(), Macros());
}

TEST(Macros, CopiesCrossThreads) {
    const Macros m = make({{U"vn", U"Việt Nam"}});
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Capturing by value gives each thread its own Macros on the same shared list, and the
        // inner loop then makes and drops copies of it concurrently.
        threads.emplace_back([m] {
            for (int i = 0; i < 2000; ++i) {
                Macros copy = m;
                // A fatal failure returns only from this lambda, so the other threads carry on.
                ASSERT_EQ(copy.expand(U"vn"), U"Việt Nam");
            }
        });
    }
    // Destroying a thread that is still joinable would terminate the program.
    for (auto& t : threads) t.join();
}

TEST(Macros, ValidKeys) {
    EXPECT_TRUE(is_valid_key(U"vn"));
    EXPECT_TRUE(is_valid_key(U"đc"));
    EXPECT_TRUE(is_valid_key(std::u32string(32, U'a')));
    EXPECT_FALSE(is_valid_key(std::u32string(33, U'a')));
    // Only letters are allowed: these fail for being empty or for holding a digit, a space or a
    // hyphen.
    for (const char32_t* bad : {U"", U"a1", U"hello world", U"e-mail"}) {
        EXPECT_FALSE(is_valid_key(bad)) << lurvin_core::text::to_utf8(bad);
    }
}

TEST(Config, DefaultsAndEquality) {
    using namespace lurvin_core::config;
    const Config c;
    EXPECT_EQ(c.method, Method::Telex);
    EXPECT_EQ(c.tone_style, ToneStyle::Traditional);
    EXPECT_EQ(c.charset, lurvin_core::charset::Charset::Unicode);
    EXPECT_TRUE(c.spell_check && c.w_as_u && c.auto_restore && c.english_context && c.use_macros);
    EXPECT_FALSE(c.defer_w || c.restore_double_letters || c.use_dictionary || c.english_words ||
                 c.bracket_keys || c.quick_telex || c.quick_consonants || c.esc_restore ||
                 c.auto_capitalize || c.ctrl_verbatim);
    EXPECT_TRUE(c.macros.empty());

    Config d = c;
    EXPECT_EQ(c, d);
    d.quick_telex = true;
    EXPECT_NE(c, d);
    // Resets the flag so that the macro list is the only difference left.
    d = c;
    d.macros.insert(U"vn", U"Việt Nam");
    EXPECT_NE(c, d);
    Config e = c;
    e.macros = make({{U"vn", U"Việt Nam"}});
    EXPECT_EQ(d, e) << "equal lists in separate allocations compare equal";
}
