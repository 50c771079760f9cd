/*
 * Tests the one-line text form of an application rule and the tracking that keeps rules and the
 * Vietnamese on/off state in step. The line tests go through AppRule::parse and to_line in both
 * directions. The tracking tests share one Settings and one AppState over a run of track_app
 * calls, so each step depends on the application and state left by the step before. track_app
 * returns true when the settings changed; a change to AppState alone gives false.
 */
#include "lurvin_prefs/apps.hpp"

#include <gtest/gtest.h>

#include "lurvin_prefs/settings.hpp"

using namespace lurvin_prefs::apps;
using lurvin_prefs::settings::Settings;

namespace {

// Without a name the identifier stands in, as it does in a parsed line with no name. The rule has
// no charset and no key-by-key sending, which is also what a newly tracked application gets.
AppRule rule(std::string id, AppMode mode, std::string name = "") {
    return AppRule{id, name.empty() ? id : name, false, mode, std::nullopt};
}

}  // namespace

TEST(AppRuleLine, Parses) {
    // Only the first two bars separate fields, so a name may hold more of them. Blanks around an
    // option or after its equals sign are dropped, but "charset = vni" with a blank before the
    // sign is not recognised and leaves the charset unset. The last charset decides: an unknown
    // one after vni clears it.
    const struct {
        const char* value;
        AppRule want;
    } cases[] = {
        {"vi|com.a|App A", {"com.a", "App A", false, AppMode::Vi, std::nullopt}},
        {"always_en|com.a", {"com.a", "com.a", false, AppMode::AlwaysEn, std::nullopt}},
        {"en | com.a |  ", {"com.a", "com.a", false, AppMode::En, std::nullopt}},
        {"en,charset=tcvn3,send=keys|com.a|A", {"com.a", "A", true, AppMode::En, Charset::Tcvn3}},
        {"vi, charset = vni ,send=keys |x|y", {"x", "y", true, AppMode::Vi, std::nullopt}},
        {"vi,charset= vni ,other=1,novalue|x|y", {"x", "y", false, AppMode::Vi, Charset::Vni}},
        {"vi,charset=vni,charset=ebcdic|x|y", {"x", "y", false, AppMode::Vi, std::nullopt}},
        {"vi,charset=unicode,send=yes|x|y", {"x", "y", false, AppMode::Vi, Charset::Unicode}},
        {"vi|x|a | b | c", {"x", "a | b | c", false, AppMode::Vi, std::nullopt}},
        {"vi|Tiếng Việt|Tên", {"Tiếng Việt", "Tên", false, AppMode::Vi, std::nullopt}},
        // Control characters in a name are written as spaces, so they are read so.
        {"vi|x|A\x1b" "B\x07", {"x", "A B", false, AppMode::Vi, std::nullopt}},
        {"vi|x|\x01\x02", {"x", "x", false, AppMode::Vi, std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(AppRule::parse(c.value), c.want) << c.value;

    // An identifier holding a control character cannot be written back.
    for (const char* value : {"vi", "VI|x|y", "vi||name", "vi|   |name", "fr|x|y", "|x|y", ",vi|x|y",
                              "vi|com.ex\x01" "ample|Ex", "vi|x\ty|z"})
        EXPECT_EQ(AppRule::parse(value), std::nullopt) << value;
}

TEST(AppRuleLine, WritesAndReadsBack) {
    // All fields are set here, so reading the line back shows that none is lost. Options are
    // written in a fixed order, charset before send.
    const AppRule full{"com.x", "X App", true, AppMode::En, Charset::Tcvn3};
    EXPECT_EQ(full.to_line(), "en,charset=tcvn3,send=keys|com.x|X App");
    EXPECT_EQ(AppRule({"a", "b", false, AppMode::AlwaysEn, Charset::Composite}).to_line(),
              "always_en,charset=unicode|a|b");
    EXPECT_EQ(AppRule::parse(full.to_line()), full);
    // The line end becomes a space and the blank name is then trimmed to nothing, so the
    // identifier is written in its place.
    EXPECT_EQ(AppRule({"a", "\n ", false, AppMode::Vi, std::nullopt}).to_line(), "vi|a|a");
}

TEST(AppOverrides, DebugText) {
    EXPECT_EQ((AppOverrides{Charset::Tcvn3, SendMode::PerKey}).debug_text(),
              "AppOverrides { charset: Some(Tcvn3), send: PerKey }");
    EXPECT_EQ(AppOverrides{}.debug_text(), "AppOverrides { charset: None, send: Normal }");
}

TEST(TrackApp, NewApplicationsGetARule) {
    Settings s;
    AppState state;
    // The identifier is trimmed before it is stored. The new rule takes its mode from the current
    // state, which is on in default settings, hence Vi.
    EXPECT_TRUE(track_app(s, state, " com.a ", "App A"));
    EXPECT_EQ(state.current_app, "com.a");
    ASSERT_EQ(s.rules.size(), 1u);
    EXPECT_EQ(s.rules[0], rule("com.a", AppMode::Vi, "App A"));

    EXPECT_FALSE(track_app(s, state, "com.a", "Renamed")) << "the same application twice";
    // A blank identifier is ignored altogether: com.a stays the current application.
    EXPECT_FALSE(track_app(s, state, "  ", "Blank"));
    EXPECT_EQ(state.current_app, "com.a");

    s.enabled = false;
    EXPECT_TRUE(track_app(s, state, "com.b", ""));
    EXPECT_EQ(s.rules.back(), rule("com.b", AppMode::En));

    // Remembering is off by default, so coming back to com.a does not restore its Vi. The current
    // state, off, is written into the rule instead.
    EXPECT_TRUE(track_app(s, state, "com.a", "Renamed")) << "a name change is saved";
    EXPECT_EQ(s.rules[0].name, "Renamed");
    EXPECT_EQ(s.rules[0].mode, AppMode::En) << "the rule follows the state";
    EXPECT_FALSE(s.enabled);
    EXPECT_FALSE(track_app(s, state, "com.b", "")) << "an empty name keeps the rule's name";
}

// At a hundred rules, adding one drops the first rule that is not AlwaysEn. Here "always" at index
// 0 is passed over and "second" goes, which moves app2 to index 1 and keeps the count at 100.
TEST(TrackApp, CapOfAHundredRules) {
    Settings s;
    s.rules.push_back(rule("always", AppMode::AlwaysEn));
    s.rules.push_back(rule("second", AppMode::Vi));
    for (int i = 2; i < 100; ++i) s.rules.push_back(rule("app" + std::to_string(i), AppMode::En));
    AppState state;
    EXPECT_TRUE(track_app(s, state, "new", "New"));
    ASSERT_EQ(s.rules.size(), 100u);
    EXPECT_EQ(s.rules[0].bundle_id, "always");
    EXPECT_EQ(s.rules[1].bundle_id, "app2");
    EXPECT_EQ(s.rules.back().bundle_id, "new");

    // With nothing but AlwaysEn rules none may be dropped, so the list grows past the cap to 101.
    Settings all;
    for (int i = 0; i < 100; ++i) all.rules.push_back(rule("app" + std::to_string(i), AppMode::AlwaysEn));
    AppState fresh;
    EXPECT_TRUE(track_app(all, fresh, "new", "New"));
    EXPECT_EQ(all.rules.size(), 101u);
}

TEST(TrackApp, AlwaysEnglishWithoutRemembering) {
    Settings s;
    s.rules = {rule("term", AppMode::AlwaysEn), rule("ed", AppMode::En)};
    AppState state;
    EXPECT_TRUE(track_app(s, state, "term", ""));
    EXPECT_FALSE(s.enabled);
    // The state from before an always-English application is kept here, so that leaving the
    // application can bring it back.
    EXPECT_EQ(state.saved_enabled, true);

    EXPECT_TRUE(track_app(s, state, "ed", "")) << "the state from before comes back";
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(state.saved_enabled, std::nullopt);
    EXPECT_EQ(s.rules[1].mode, AppMode::Vi) << "the rule's mode follows the state";

    s.enabled = false;
    // The state was already off, so entering changes no setting and the result is false, though
    // AppState now holds a saved false.
    EXPECT_FALSE(track_app(s, state, "term", ""));
    EXPECT_EQ(s.rules[0].mode, AppMode::AlwaysEn);
    // The saved false comes back on leaving, so the result is true only because a rule was added.
    EXPECT_TRUE(track_app(s, state, "brand.new", "")) << "a new rule";
    EXPECT_FALSE(s.enabled);
}

TEST(TrackApp, AlwaysEnglishWithRemembering) {
    Settings s;
    s.remember_per_app = true;
    s.rules = {rule("term", AppMode::AlwaysEn), rule("vi.app", AppMode::Vi), rule("en.app", AppMode::En)};
    AppState state;
    s.enabled = false;
    EXPECT_FALSE(track_app(s, state, "term", ""));
    EXPECT_EQ(state.saved_enabled, false);

    // The saved state is off, but with remembering on the rule of the application being entered
    // wins over it.
    EXPECT_TRUE(track_app(s, state, "vi.app", "")) << "the rule switches Vietnamese on";
    EXPECT_TRUE(s.enabled);
    EXPECT_EQ(state.saved_enabled, std::nullopt) << "the saved state is forgotten";

    EXPECT_TRUE(track_app(s, state, "en.app", ""));
    EXPECT_FALSE(s.enabled);

    s.enabled = true;
    // Stands for a switch made by hand: remember_mode copies the new state into the current
    // application's rule, turning en.app from En to Vi.
    remember_mode(s, state);
    EXPECT_EQ(s.rules[2].mode, AppMode::Vi);
    EXPECT_FALSE(track_app(s, state, "vi.app", ""));
    EXPECT_TRUE(track_app(s, state, "term", ""));
    s.enabled = true;
    remember_mode(s, state);
    EXPECT_EQ(s.rules[0].mode, AppMode::AlwaysEn) << "always English stays";

    s.remember_per_app = false;
    state.current_app = "en.app";
    s.enabled = false;
    // With remembering off, remember_mode leaves the rule alone. en.app became Vi above and would
    // read En now if the off state had been recorded.
    remember_mode(s, state);
    EXPECT_EQ(s.rules[2].mode, AppMode::Vi) << "recorded without remembering";
}

TEST(TrackApp, ForeignNamesAndIdentifiersCannotReachTheFileAsSettings) {
    Settings s;
    s.config.macros.insert(U"vn", U"Việt Nam");
    const Settings before = s;
    AppState state;

    EXPECT_TRUE(track_app(s, state, "com.evil", "Evil\nenabled=false\nmacro.x=boom\n"));
    // A bar separates the fields of a rule line, so such an identifier would be read back as a
    // different one. The application still becomes the current one, only without a rule.
    EXPECT_FALSE(track_app(s, state, "a|b", "Bar")) << "no rule for an identifier holding |";
    EXPECT_EQ(state.current_app, "a|b");
    EXPECT_FALSE(track_app(s, state, "c\nenabled=false", "Line"));
    EXPECT_FALSE(track_app(s, state, "caf\xE9", "Latin-1")) << "no rule for a non-UTF-8 identifier";
    ASSERT_EQ(s.rules.size(), 1u);
    EXPECT_EQ(s.rules[0].name, "Evil enabled=false macro.x=boom");

    // The whole round trip is compared, so a line end that slipped through would show up as a
    // changed enabled flag or an extra macro.
    const auto back = Settings::from_text(s.to_text());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, s) << "the file gives back what the program holds";
    EXPECT_EQ(back->enabled, before.enabled);
    EXPECT_EQ(back->config.macros, before.config.macros);

    // Forgetting the current application makes the next call look at the rule again instead of
    // stopping at "the same application twice". The incoming name has to be cleaned before it is
    // compared with the stored one, or every visit would count as a rename.
    state.current_app.reset();
    EXPECT_FALSE(track_app(s, state, "com.evil", "Evil\nenabled=false\nmacro.x=boom\n"))
        << "the same name again is no rename";
}
