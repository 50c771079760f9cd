/*
 * Checks reading the text around the caret through accessibility calls, choosing a word from it to
 * re-read, and deciding which input sources are Latin. The reading tests place text and a caret in
 * a simulated application and compare what text_before_cursor returns. The word tests need no
 * session and work on plain strings. The layout test registers input sources, selects them in turn
 * and checks when typing must pause.
 */
#include <gtest/gtest.h>

#include "lurvin_app/app/layout.hpp"
#include "lurvin_app/app/screen.hpp"
#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::app {
namespace {

constexpr std::int32_t kApp = 300;

sim::AppSpec app_spec() {
    sim::AppSpec app;
    app.pid = kApp;
    app.bundle_identifier = "com.example.editor";
    return app;
}

std::u16string digits(std::size_t n) {
    std::u16string s;
    // Each unit equals its index modulo 10, so the first digit of a result shows where the window
    // began.
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char16_t>(u'0' + i % 10));
    return s;
}

TEST(ScreenRead, TheWindowBeforeTheCaret) {
    // The caret, the anchor and the count after the caret are all in UTF-16 units. When an anchor
    // is given, the selection runs from it to the caret.
    struct Case {
        const char* name;
        std::u16string text;
        std::size_t caret;
        std::optional<std::size_t> selection_anchor;
        std::size_t after;
        std::optional<screen::AroundCaret> expected;
    };
    const auto hundred = digits(100);
    // The window reaches back at most 24 units, so a caret at 100 reads from 76. In the last case
    // the text is 25 units long and the window starts at unit 1, the second half of the emoji,
    // which gives nothing at all rather than a shortened text.
    const std::vector<Case> cases = {
        {"caret at the start", u"xin chào", 0, std::nullopt, 1, std::nullopt},
        {"a selection", u"xin chào", 8, 4, 1, std::nullopt},
        {"caret at 10", hundred, 10, std::nullopt, 0,
         screen::AroundCaret{U"0123456789", U""}},
        {"caret at 100: units 76 to 99", hundred, 100, std::nullopt, 1,
         screen::AroundCaret{U"678901234567890123456789", U""}},
        {"one unit after the caret", u"xin chào", 6, std::nullopt, 1,
         screen::AroundCaret{U"xin ch", U"à"}},
        {"the window begins inside a surrogate pair",
         u"\U0001F600" + std::u16string(23, u'a'), 25, std::nullopt, 0, std::nullopt},
    };
    // The application either answers a request for a range of its text or offers only the whole
    // value; both routes must give the same result.
    for (const bool ranged : {true, false}) {
        for (const auto& c : cases) {
            sim::Session session;
            auto spec = app_spec();
            spec.string_for_range = ranged;
            session.add_app(spec);
            session.set_field(kApp, c.text, c.caret);
            if (c.selection_anchor) {
                const auto from = static_cast<std::int64_t>(*c.selection_anchor);
                // The attribute takes a start and a length, not two ends: anchor 4 and caret 8
                // become the range 4, 4. An anchor beyond the caret would make the length
                // negative.
                const auto length = static_cast<std::int64_t>(c.caret) - from;
                (void)session.ax_set_attribute(platform::Element{(std::uint64_t{kApp} << 8) | 2},
                                               "AXSelectedTextRange",
                                               platform::Range{from, length});
            }
            EXPECT_EQ(screen::text_before_cursor(session, c.after), c.expected)
                << c.name << (ranged ? " (string for range)" : " (whole value)");
            // The short timeout must be in place even for reads that return nothing, so a slow
            // application cannot hold up typing for long.
            EXPECT_FLOAT_EQ(session.messaging_timeout(session.ax_system_wide()), 0.15f);
        }
    }
}

TEST(ScreenRead, AnApplicationWithoutAFocusedElementIsAskedToExposeIt) {
    sim::Session session;
    auto spec = app_spec();
    spec.manual_accessibility = true;
    session.add_app(spec);
    session.set_field(kApp, u"xin chào");
    // The first read comes back empty but leaves the request behind, and the second read then
    // succeeds. Both need the same session, because the request is remembered there.
    EXPECT_EQ(screen::text_before_cursor(session, 0), std::nullopt);
    EXPECT_TRUE(session.manual_accessibility_set(kApp));
    EXPECT_EQ(screen::text_before_cursor(session, 0), (screen::AroundCaret{U"xin chào", U""}));
}

TEST(ScreenRead, FailuresGiveNothing) {
    for (const auto variant : {0, 1, 2}) {
        sim::Session session;
        auto spec = app_spec();
        // Variant 0 has no text field, variant 1 does not respond and variant 2 loses the
        // accessibility permission. The text is set in all three, so an empty result comes from
        // the failure itself.
        spec.has_field = variant != 0;
        spec.unresponsive = variant == 1;
        session.add_app(spec);
        session.set_field(kApp, u"xin chào");
        if (variant == 2) session.set_trusted(false);
        EXPECT_EQ(screen::text_before_cursor(session, 1), std::nullopt) << "variant " << variant;
    }
}

TEST(ScreenWords, TheWordAtTheEnd) {
    struct Case {
        std::u32string text;
        std::optional<std::u32string> word;
    };
    // The word must touch the end of the text, so a trailing space or full stop leaves none. A
    // hyphen separates words, while digits and signs such as ½ belong to them; Japanese without
    // spaces counts as a single word.
    const std::vector<Case> cases = {
        {U"xin chào", U"chào"},
        {U"xin chào ", std::nullopt},
        {U"", std::nullopt},
        {U"chào.", std::nullopt},
        {U"abc123", U"abc123"},
        {U"Tiếng Việt", U"Việt"},
        {U"x-ray", U"ray"},
        {U"日本語", U"日本語"},
        {U"½", U"½"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(screen::last_word(c.text), c.word);
    }
}

TEST(ScreenWords, AReReadWordNeedsTheCaretOutsideAWord) {
    using screen::AroundCaret;
    // Nothing or a space after the caret means that the word is complete. A letter there, as in
    // "xin ch" before "à", puts the caret inside a word, and re-reading would take only half of
    // it.
    EXPECT_EQ(screen::word_for_reread(AroundCaret{U"xin chào", U""}), U"chào");
    EXPECT_EQ(screen::word_for_reread(AroundCaret{U"xin chào", U" "}), U"chào");
    EXPECT_EQ(screen::word_for_reread(AroundCaret{U"xin ch", U"à"}), std::nullopt);
    EXPECT_EQ(screen::word_for_reread(AroundCaret{U"xin ", U""}), std::nullopt);
    EXPECT_EQ(screen::word_for_reread(std::nullopt), std::nullopt);
}

TEST(Layout, OnlyAsciiKeyboardLayoutsAreLatin) {
    sim::Session session;
    // Latin takes both the ASCII flag and the keyboard layout type. Hiragana has the flag but is
    // an input mode, Russian is a layout without the flag, and the bare source states neither, so
    // none of them qualifies.
    session.add_input_source({"com.apple.inputmethod.Kotoeri.RomajiTyping.Japanese", "Hiragana",
                              true, "TISTypeKeyboardInputMode"});
    session.add_input_source({"com.apple.keylayout.Russian", "Russian", false,
                              "TISTypeKeyboardLayout"});
    session.add_input_source({"com.example.bare", std::nullopt, std::nullopt, std::nullopt});
    // This one would count as Latin, but the final argument leaves it disabled, and select must
    // refuse it just like an id that does not exist.
    session.add_input_source({"com.example.disabled", "Disabled", true, "TISTypeKeyboardLayout"},
                             false);
    struct Case {
        const char* id;
        bool latin;
    };
    for (const auto& c : {Case{"com.apple.keylayout.US", true},
                          Case{"com.apple.inputmethod.VietnameseSimpleTelex", false},
                          Case{"com.apple.inputmethod.Kotoeri.RomajiTyping.Japanese", false},
                          Case{"com.apple.keylayout.Russian", false},
                          Case{"com.example.bare", false}}) {
        ASSERT_TRUE(layout::select(session, c.id)) << c.id;
        const auto source = layout::current(session);
        ASSERT_TRUE(source) << c.id;
        EXPECT_EQ(source->id, c.id);
        EXPECT_EQ(source->latin, c.latin) << c.id;
        // Pausing needs both the setting, passed as the second argument, and a source that is not
        // Latin; with the setting off, no source pauses typing.
        EXPECT_EQ(layout::must_pause(source, true), !c.latin) << c.id;
        EXPECT_FALSE(layout::must_pause(source, false)) << c.id;
    }
    // The loop ended on com.example.bare, which was added without a name, so the order of the
    // cases matters here.
    EXPECT_EQ(layout::current(session)->name, "");
    EXPECT_FALSE(layout::select(session, "com.example.disabled"));
    EXPECT_FALSE(layout::select(session, "com.example.missing"));
    // When the current source is unknown, typing goes on even with the setting turned on.
    EXPECT_FALSE(layout::must_pause(std::nullopt, true));
}

}  // namespace
}  // namespace lurvin_app::app
