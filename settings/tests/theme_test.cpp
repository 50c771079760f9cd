#include "lurvin_settings/theme.hpp"

#include <gtest/gtest.h>

#include <set>

#include "imgui_fixture.hpp"

using namespace lurvin_settings::theme;
using lurvin_prefs::settings::Appearance;

TEST(Theme, PaletteVariants) {
    EXPECT_EQ(colour(Palette::accent_fill, false), (Rgba{0x0F, 0x7A, 0x6F, 255}));
    EXPECT_EQ(colour(Palette::accent_fill, true), (Rgba{0x0F, 0x7A, 0x6F, 255}));
    EXPECT_EQ(colour(Palette::accent, true), (Rgba{0x3C, 0xC2, 0xB1, 255}));
    EXPECT_EQ(colour(Palette::faint, true), (Rgba{0x2A, 0x30, 0x38, 255}));
    DARK = true;
    EXPECT_EQ(colour(Palette::panel), (Rgba{0x16, 0x19, 0x1E, 255}));
    DARK = false;
    EXPECT_EQ(colour(Palette::panel), (Rgba{0xF5, 0xF6, 0xF8, 255}));
    // Banner outline and the status card's outline are premultiplied tints.
    EXPECT_EQ(scaled(colour(Palette::warning, false), 0.35f), (Rgba{76, 42, 2, 89}));
    EXPECT_EQ(scaled(colour(Palette::accent, false), 0.25f), (Rgba{4, 31, 28, 64}));
    // The renderer blends straight alpha: a tint is drawn as its colour through its alpha.
    EXPECT_EQ(straight(scaled(colour(Palette::warning, false), 0.35f)), (Rgba{218, 120, 6, 89}));
    EXPECT_EQ(straight(scaled(colour(Palette::accent, true), 0.25f)), (Rgba{60, 195, 175, 64}));
    EXPECT_EQ(straight(Rgba{0, 0, 0, 0}), (Rgba{0, 0, 0, 0}));
}

TEST(Theme, DarkFollowsTheAppearance) {
    EXPECT_TRUE(is_dark(Appearance::Dark, false));
    EXPECT_FALSE(is_dark(Appearance::Light, true));
    EXPECT_TRUE(is_dark(Appearance::System, true));
    EXPECT_FALSE(is_dark(Appearance::System, false));
    EXPECT_FALSE(is_dark(Appearance::System, std::nullopt));
}

TEST(Theme, FontCandidates) {
    const std::string arial = "/System/Library/Fonts/Supplemental/Arial.ttf";
    const std::string arial_bold = "/System/Library/Fonts/Supplemental/Arial Bold.ttf";
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    auto only = [](std::set<std::string> files) {
        return [files](const std::string& p) { return files.count(p) > 0; };
    };

    auto segoe = choose_fonts("D:\\Win", only({"D:\\Win\\Fonts\\segoeui.ttf",
                                               "D:\\Win\\Fonts\\segoeuib.ttf", arial}));
    ASSERT_TRUE(segoe);
    EXPECT_EQ(segoe->regular, "D:\\Win\\Fonts\\segoeui.ttf");
    EXPECT_EQ(segoe->bold, "D:\\Win\\Fonts\\segoeuib.ttf");
    auto unset = choose_fonts(std::nullopt, only({"C:\\Windows\\Fonts\\segoeui.ttf"}));
    ASSERT_TRUE(unset);
    EXPECT_EQ(unset->regular, "C:\\Windows\\Fonts\\segoeui.ttf");
    EXPECT_EQ(unset->bold, std::nullopt);

    // Only a later pair's bold file: never taken for an earlier regular file.
    auto mac = choose_fonts(std::nullopt, only({arial, "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"}));
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->regular, arial);
    EXPECT_EQ(mac->bold, std::nullopt);
    EXPECT_EQ(choose_fonts(std::nullopt, only({arial, arial_bold}))->bold, arial_bold);
    EXPECT_EQ(choose_fonts(std::nullopt, only({dejavu}))->regular, dejavu);
    EXPECT_EQ(choose_fonts(std::nullopt, only({arial_bold})), std::nullopt);
}

// Users write names and phrases in other scripts: the characters met are loaded, from the
// user-interface font when it carries them, else from the fallback font.
TEST(Fonts, TheUsersOwnScriptsAreDrawn) {
    if (!readable("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")) GTEST_SKIP() << "no DejaVu";
    HeadlessGui gui;
    auto has = [](char32_t c) {
        return font(Family::Proportional, 14)->FindGlyphNoFallback(static_cast<ImWchar>(c)) &&
               font(Family::Bold, 22)->FindGlyphNoFallback(static_cast<ImWchar>(c)) &&
               font(Family::Monospace, 12.5f)->FindGlyphNoFallback(static_cast<ImWchar>(c));
    };
    EXPECT_TRUE(has(U'ệ') && has(U'Đ') && has(U'→')) << "the window's own characters missing";
    EXPECT_FALSE(update_fonts()) << "nothing asked for yet";
    want_glyphs("Жизнь Ωmega Ŧ ★");
    EXPECT_TRUE(update_fonts());
    EXPECT_TRUE(has(U'Ж') && has(U'Ω') && has(U'Ŧ') && has(U'★')) << "Cyrillic, Greek, Latin or a symbol missing";
    EXPECT_FALSE(has(U'Я')) << "whole scripts were loaded instead of the characters met";
    if (!readable("/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf"))
        GTEST_SKIP() << "no fallback font";
    EXPECT_FALSE(has(U'東'));
    want_glyphs("東京 Привет");
    EXPECT_TRUE(update_fonts());
    EXPECT_TRUE(has(U'東') && has(U'京'));
    EXPECT_FALSE(has(U'一')) << "whole ranges were loaded instead of the characters met";
    want_glyphs("東京");
    EXPECT_FALSE(update_fonts()) << "the atlas was rebuilt for characters it holds";
}
