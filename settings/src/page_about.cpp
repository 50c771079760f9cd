// The about page: who makes Lurvin, where it lives, and on what terms it may be used.
#include "lurvin_prefs/update.hpp"
#include "lurvin_settings/info_pages.hpp"
#include "lurvin_settings/link.hpp"
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::pages {

namespace {
namespace w = widgets;
using theme::Family;
using theme::Palette;
}  // namespace

// Draws two cards: one with the logo, name and version, one with the rows for author, home page
// and licence. The widgets run the callbacks while they lay out the page, so the lambdas can
// capture locals by reference, and the function keeps nothing from one frame to the next. The
// subtitle and the version line come from functions defined beside the update page, which uses the
// same home page constants.
void about(SettingsApp& app) {
    w::card([&] {
        w::row([&] {
            w::logo(56);
            w::space(8);
            w::column(
                [&] {
                    w::space(2);
                    w::title("Lurvin", 24);
                    w::muted(about_subtitle());
                    w::muted(version_line());
                },
                2);
        });
    });

    w::section("Thông tin");
    // Set by the link inside the card and read after the card is complete, so the browser is asked
    // for outside the layout callbacks.
    bool open = false;
    w::card([&] {
        w::split_row(
            220, [&] { w::setting_row("Tác giả", "Người phát triển và giữ bản quyền."); },
            [&] { w::label(AUTHOR, Family::Bold, 13.5f, theme::colour(Palette::text)); });
        w::divider();
        w::split_row(
            220, [&] { w::setting_row("Trang chủ", "Giới thiệu và tải bản mới."); },
            [&] {
                open = link::hyperlink(lurvin_prefs::update::homepage_label(),
                                       lurvin_prefs::update::HOMEPAGE, 13.5f);
            });
        w::divider();
        w::split_row(
            220, [&] { w::setting_row("Giấy phép", ""); },
            [&] { w::label("Miễn phí", Family::Bold, 13.5f, theme::colour(Palette::text)); });
    });
    if (open) link::open(app.world, std::string(lurvin_prefs::update::HOMEPAGE));
}

}  // namespace lurvin_settings::pages
