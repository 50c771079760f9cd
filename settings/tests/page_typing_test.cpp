// The typing-method and the tones-and-spelling pages: what their tables promise is what the
// engine types, and which options can be changed when.
#include <gtest/gtest.h>

#include <map>

#include "page_gui.hpp"
#include "lurvin_settings/pages.hpp"

using namespace lurvin_settings;
using lurvin_core::config::Config;
using lurvin_core::config::Method;
using lurvin_core::config::ToneStyle;
using pages::KeyRow;
using pages::OptionRow;
using pages::SpellingRow;

// The tables are run through the typing engine, so a row whose example does not give its stated
// effect fails here.
TEST(MethodPage, EveryKeyTableRowTypesWhatItsEffectSays) {
    // Keyed by the effect text, because an effect gives the same letter in each method even though
    // the keys differ. A row that covers several letters is checked by one of them, such as â for
    // the circumflex.
    const std::map<std::string_view, std::string> effect_result = {
        {"Dấu sắc", "á"}, {"Dấu huyền", "à"}, {"Dấu hỏi", "ả"}, {"Dấu ngã", "ã"},
        {"Dấu nặng", "ạ"}, {"Xoá dấu thanh", "a"}, {"Dấu mũ: â ê ô", "â"},
        {"Dấu trăng: ă", "ă"}, {"Dấu móc: ơ ư", "ư"}, {"Chữ ư đứng riêng", "ư"}, {"Chữ đ", "đ"},
    };
    for (Method method : {Method::Telex, Method::SimpleTelex, Method::Vni}) {
        Config config;
        config.method = method;
        for (const KeyRow& row : pages::key_table(method)) {
            // Has to come before at(), which throws on an unknown effect and would end the test
            // without naming the row.
            ASSERT_TRUE(effect_result.count(row.effect)) << row.effect;
            EXPECT_EQ(pages::sim(config, row.example), effect_result.at(row.effect))
                << pages::method_name(method) << " row " << row.keys;
        }
    }
    // The loop passes over a row that has gone missing, so the sizes are fixed here as well.
    EXPECT_EQ(pages::key_table(Method::Telex).size(), 11u);
    EXPECT_EQ(pages::key_table(Method::SimpleTelex).size(), 10u);
    EXPECT_EQ(pages::key_table(Method::Vni).size(), 10u);
    for (const KeyRow& row : pages::key_table(Method::SimpleTelex))
        EXPECT_NE(row.keys, "w") << "Simple Telex leaves a lone w alone";
}

TEST(MethodPage, CardExamplesTypeWithTheCardsMethodAndEverythingElseAsSet) {
    Config vni;
    vni.method = Method::Vni;
    // The config says VNI, yet the Telex card must type Telex: the card's own method replaces the
    // one in the config.
    EXPECT_EQ(pages::method_card_example(vni, Method::Telex, "tieengs vieetj"),
              "tieengs vieetj  →  tiếng việt");
    EXPECT_EQ(pages::method_card_example(vni, Method::Vni, "tie6ng1 vie6t5"),
              "tie6ng1 vie6t5  →  tiếng việt");

    Config expanding;
    expanding.macros.insert(U"vn", U"Việt Nam");
    // The space after vn ends the word and sets off the expansion. It stays in both halves, hence
    // three spaces before the arrow: one typed and two from the separator.
    EXPECT_EQ(pages::method_card_example(expanding, Method::SimpleTelex, "vn "), "vn   →  Việt Nam ");
}

TEST(MethodPage, TelexOptionExamplesShowTheOptionWhileItIsOff) {
    const std::map<std::string_view, std::string> expected = {
        {"nnuwowif ttaayf", "người thầy"},
        {"fos bihf tiks", "phó bình tích"},
        {"ng[]if tr[ngf", "người trừng"},
    };
    const Config defaults;
    for (const OptionRow& row : pages::telex_options()) {
        // The flag is a pointer to a member of Config, so the same row can read the default here
        // and name the option to switch on below.
        ASSERT_FALSE(defaults.*row.flag) << row.title << " is on by default";
        // Run twice on the same keys: with the flag forced on the example must give the expected
        // words, and with the defaults it must give something else.
        EXPECT_EQ(pages::sim_with(defaults, {row.flag}, row.keys), expected.at(row.keys)) << row.title;
        EXPECT_NE(pages::sim(defaults, row.keys), expected.at(row.keys))
            << row.title << ": the example must show what the option changes";
    }
}

TEST(MethodPage, TipsFollowTheMethod) {
    Config telex, vni;
    vni.method = Method::Vni;
    // The tone key comes before the final n, yet the mark lands on the a.
    EXPECT_EQ(pages::sim(telex, "toasn"), "toán");
    EXPECT_EQ(pages::sim(vni, "toa1n"), "toán");
    // Typing the tone key twice takes the mark off and leaves the key itself once: a and s give á,
    // and the second s turns it into as.
    EXPECT_EQ(pages::sim(telex, "ass"), "as");
    EXPECT_EQ(pages::sim(vni, "a11"), "a1");
}

TEST(RulesPage, RowsFadeByTheLiveFlagsAndTheMethodThePageBeganWith) {
    Config c;
    // Rows are counted from 0 here and from 1 in the messages. Row 0 stays usable without spell
    // checking, row 1 needs spell_check, and rows 2 to 5 need auto_restore as well.
    c.spell_check = false;
    for (std::size_t i = 1; i <= 5; ++i)
        EXPECT_FALSE(pages::spelling_row_enabled(i, c, Method::Telex)) << "row " << i + 1;
    EXPECT_TRUE(pages::spelling_row_enabled(0, c, Method::Telex));
    c.spell_check = true;
    c.auto_restore = false;
    EXPECT_TRUE(pages::spelling_row_enabled(1, c, Method::Telex));
    for (std::size_t i = 2; i <= 5; ++i) EXPECT_FALSE(pages::spelling_row_enabled(i, c, Method::Telex));
    c.auto_restore = true;
    for (std::size_t i = 2; i <= 5; ++i) EXPECT_TRUE(pages::spelling_row_enabled(i, c, Method::Telex));

    // Rows 6 and 7 are open to Telex alone; the method is passed separately from the config, whose
    // own method is not changed here.
    for (Method other : {Method::SimpleTelex, Method::Vni}) {
        EXPECT_FALSE(pages::spelling_row_enabled(6, c, other));
        EXPECT_FALSE(pages::spelling_row_enabled(7, c, other));
    }
    // With w_as_u off the two rows part: row 6 can still be changed, row 7 fades.
    c.w_as_u = false;
    EXPECT_TRUE(pages::spelling_row_enabled(6, c, Method::Telex));
    EXPECT_FALSE(pages::spelling_row_enabled(7, c, Method::Telex));
}

TEST(RulesPage, SpellingExamplesTypeTelexWithTheirFlagsForced) {
    Config vni;  // the user's own method must not matter here
    vni.method = Method::Vni;
    // A legacy character set would change the output if it were used, so the Unicode texts below
    // also show that it is ignored.
    vni.charset = lurvin_core::charset::Charset::Tcvn3;
    std::map<std::string_view, std::string> results;
    // Rows without keys have no example to run. A lookup of absent keys below yields an empty
    // string, so a renamed example fails its comparison.
    for (const SpellingRow& row : pages::spelling_rows())
        if (!row.keys.empty()) results[row.keys] = pages::spelling_example(vni, row);
    EXPECT_EQ(results["text windows class"], "text windows class");
    // The keys have no space at the end but the result does: the last word is ended too, so the
    // example shows it as it stands after a space.
    EXPECT_EQ(results["wow data photo"], "wow data photo ");
    EXPECT_EQ(results["coffee office pass"], "coffee office pass ");
    EXPECT_EQ(results["this is a test, check this file"], "this is a test, check this file ");
    EXPECT_EQ(results["this most door"], "this most door ");
    // These keys already end in a space and the result has just that one. The English words stay
    // as typed, while wf and w become ừ and ư.
    EXPECT_EQ(results["with web wf w "], "with web ừ ư ");
}

TEST(RulesPage, TheFirstTwoExamplesFollowTheirSwitches) {
    // The order of the rows matters: the first example must depend on spell_check and the second
    // on auto_restore.
    const auto rows = pages::spelling_rows();
    Config c;
    c.spell_check = false;
    EXPECT_NE(pages::spelling_example(c, rows[0]), "text windows class");
    c.spell_check = true;
    c.auto_restore = false;
    EXPECT_NE(pages::spelling_example(c, rows[1]), "wow data photo ");
}

TEST(RulesPage, ToneStylesAndTheTypingRowsFollowTheUsersMethod) {
    Config vni;
    vni.method = Method::Vni;
    // The two styles differ in which vowel of oa, oe and uy carries the tone: the first by
    // default, the second in the modern style.
    EXPECT_EQ(pages::sim(vni, "hoa2 khoe3 thuy3"), "hòa khỏe thủy");
    vni.tone_style = ToneStyle::Modern;
    EXPECT_EQ(pages::sim(vni, "hoa2 khoe3 thuy3"), "hoà khoẻ thuỷ");
    // The letter after the full stop and space becomes a capital, but the first letter of the
    // whole text stays small.
    EXPECT_EQ(pages::sim_with(vni, {&Config::auto_capitalize}, "xin chao2. to6i d9i"),
              "xin chào. Tôi đi");
    Config telex;
    EXPECT_EQ(pages::sim_with(telex, {&Config::auto_capitalize}, "xin chaof. tooi ddi"),
              "xin chào. Tôi đi");
    EXPECT_EQ(pages::sim(telex, "these"), "thế");
    EXPECT_EQ(pages::sim(telex, "vieetj"), "việt");
    EXPECT_EQ(pages::sim(vni, "vie6t5"), "việt");
}


TEST_F(PageGui, FadedSpellingRowsIgnoreClicksAndKeepTheirValues) {
    // Must be set before the first frame, since frame() calls it and an empty std::function
    // throws.
    body = pages::rules;
    frame();
    // Works out to 894, measured from the window width of 940 that the fixture sets.
    const float x = 940 - 8 - 18 - 20;  // the switches stand at the right edge of the cards
    auto switches = controls_along(x, 0, 1500, 3);
    ASSERT_EQ(switches.size(), 13u) << "a tone card, eight spelling switches and four more";
    // Drops the tone card, so that index 0 is spell checking and index 1 is automatic restoring.
    switches.erase(switches.begin());
    auto& config = app.settings.config;
    ASSERT_TRUE(config.spell_check && config.auto_restore);

    click(x, switches[0]);
    EXPECT_FALSE(config.spell_check);
    // Spell checking is off by now, so this row is faded. The same click at the same spot works
    // again further down, which shows that the position was right and the fading stopped it.
    click(x, switches[1]);
    EXPECT_TRUE(config.auto_restore) << "a faded switch must not react";
    click(x, switches[0]);
    click(x, switches[1]);
    EXPECT_TRUE(config.spell_check);
    EXPECT_FALSE(config.auto_restore) << "switched on again, the row reacts";
}
