/*
 * Checks what the menu bar item shows and how menu tags map to charsets. The choice of tooltip,
 * picture and fallback text is tested on plain values, while the picture tests decode images in a
 * simulated session and apply updates to a status item.
 */
#include <gtest/gtest.h>

#include "lurvin_app/app/menu.hpp"
#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::app::menu {
namespace {

using lurvin_core::config::Method;
using lurvin_prefs::settings::Settings;

TEST(MenuShown, TooltipAndPictureFollowTheFirstStateThatApplies) {
    struct Case {
        bool tap_runs;
        bool enabled;
        Method method;
        std::optional<std::string> paused_by;
        const char* tooltip;
        Icon icon;
        std::string_view fallback;
    };
    // A tap that is not running outranks a pausing input source, which outranks the language.
    // While paused, the picture still follows the enabled setting, so the same Hiragana tooltip
    // appears once with E and once with V.
    const Case cases[] = {
        {false, true, Method::Telex, "Hiragana", "Lurvin: cần cấp quyền Trợ năng", Icon::NoTap,
         "\u26A0\uFE0E"},
        {true, false, Method::Telex, "Hiragana", "Lurvin: tạm ngừng khi dùng Hiragana", Icon::English,
         "E"},
        {true, true, Method::Vni, "Hiragana", "Lurvin: tạm ngừng khi dùng Hiragana", Icon::Vietnamese,
         "V"},
        {true, true, Method::Vni, std::nullopt, "Lurvin: Tiếng Việt (VNI)", Icon::Vietnamese, "V"},
        {true, true, Method::SimpleTelex, std::nullopt, "Lurvin: Tiếng Việt (Simple Telex)",
         Icon::Vietnamese, "V"},
        {true, false, Method::Telex, std::nullopt, "Lurvin: Tiếng Anh", Icon::English, "E"},
    };
    for (const auto& c : cases) {
        Settings s;
        s.enabled = c.enabled;
        s.config.method = c.method;
        const auto out = shown(s, c.paused_by, c.tap_runs);
        EXPECT_EQ(out.tooltip, c.tooltip);
        EXPECT_EQ(out.icon, c.icon) << c.tooltip;
        EXPECT_EQ(out.fallback_title, c.fallback) << c.tooltip;
    }
}

TEST(MenuIcons, EmbeddedPicturesAreTemplateImagesShownAtHalfTheirPixels) {
    sim::Session session;
    for (const auto png : pictures()) {
        const auto image = icon(session, png);
        ASSERT_TRUE(image);
        const auto state = session.image(*image);
        // The pictures hold 52 by 44 pixels but are shown at 26 by 22, which keeps them sharp on
        // displays with two pixels per point.
        EXPECT_EQ(state.pixel_width, 52u);
        EXPECT_EQ(state.pixel_height, 44u);
        EXPECT_EQ(state.width, 26);
        EXPECT_EQ(state.height, 22);
        EXPECT_TRUE(state.is_template);
    }
    const std::uint8_t garbage[] = {1, 2, 3};
    EXPECT_FALSE(icon(session, garbage));
}

TEST(MenuIcons, AnUndecodablePictureLeavesItsTextTitle) {
    sim::Session session;
    auto built = build(session, nullptr);
    // Emptying the slot imitates a picture that failed to decode; the default settings select this
    // one.
    built.icons[0].reset();
    Settings s;
    update(session, built, s, std::nullopt, true);
    EXPECT_EQ(session.status_item(built.status_item).title, "V");
    // Without the tap, the picture in slot 2 applies. The earlier "V" must be cleared, or it would
    // stay beside the picture.
    update(session, built, s, std::nullopt, false);
    EXPECT_EQ(session.status_item(built.status_item).title, "");
    EXPECT_EQ(session.status_item(built.status_item).image.id, built.icons[2]->id);
}

TEST(MenuCharset, TagsStandForTheThreeTypingCharsets) {
    using lurvin_core::charset::Charset;
    EXPECT_EQ(charset_for_tag(0), Charset::Unicode);
    EXPECT_EQ(charset_for_tag(1), Charset::Tcvn3);
    EXPECT_EQ(charset_for_tag(2), Charset::Vni);
    // Tags outside 0 to 2, negative ones included, give no charset rather than falling back to a
    // default.
    EXPECT_EQ(charset_for_tag(3), std::nullopt);
    EXPECT_EQ(charset_for_tag(-1), std::nullopt);
}

}  // namespace
}  // namespace lurvin_app::app::menu
