#include "lurvin_settings/info_pages.hpp"

#include <gtest/gtest.h>

#include "imgui_fixture.hpp"
#include "lurvin_settings/pages.hpp"

using namespace lurvin_settings;
using lurvin_settings::pages::UpdateView;
using updater::UpdateState;

TEST(UpdatePage, LinesOfEachState) {
    using Line = UpdateView::Line;
    EXPECT_EQ(pages::update_view(UpdateState{}),
              (UpdateView{Line::Hint, "Bấm \"Kiểm tra cập nhật\" để xem có bản mới không.", "", true}));
    EXPECT_EQ(pages::update_view(UpdateState{UpdateState::Kind::Checking, {}, {}}),
              (UpdateView{Line::Spinner, "Đang kiểm tra...", "", false}))
        << "the check button is off only while checking";
    EXPECT_EQ(pages::update_view(UpdateState{UpdateState::Kind::UpToDate, {}, {}}),
              (UpdateView{Line::UpToDate, "Bạn đang dùng bản mới nhất.", "", true}));
    EXPECT_EQ(pages::update_view(UpdateState::failed("Chưa có bản phát hành nào.")),
              (UpdateView{Line::Failed, "Chưa có bản phát hành nào.", "", true}));

    updater::Release release{"0.9.0", "\n  Sửa lỗi gõ.\n\n", "https://example.invalid/r", {}};
    EXPECT_EQ(pages::update_view(UpdateState::available(release)),
              (UpdateView{Line::Available, "Có bản mới: 0.9.0", "Sửa lỗi gõ.", true}))
        << "notes are shown trimmed";
    for (const char* blank : {" \r\n\t ", "\u00a0\u3000\n"}) {
        release.body = blank;
        EXPECT_EQ(pages::update_view(UpdateState::available(release)).notes, "") << "blank notes: no box";
    }
}

TEST(UpdatePage, TextsAroundTheVersion) {
    EXPECT_EQ(pages::download_description(), "varnek7.dev/lurvin · bản cập nhật được kiểm tra trên GitHub");
    EXPECT_EQ(pages::version_line(), "Phiên bản 0.8.0");
    EXPECT_EQ(pages::about_subtitle(), "Bộ gõ tiếng Việt miễn phí, lõi viết bằng C++.");
}

TEST(UpdatePage, EveryStateAndTheAboutPageDrawInBothVariants) {
    HeadlessGui gui;
    World world;
    world.reload = [] { return std::optional<lurvin_prefs::settings::Settings>(); };
    world.autostart_enabled = [] { return false; };
    world.engine_status = [] { return lurvin_prefs::engine::Status::Unknown; };
    SettingsApp app(Page::Update, std::nullopt, std::nullopt, world);
    std::string long_notes;
    for (int i = 0; i < 60; ++i) long_notes += "- dòng ghi chú số " + std::to_string(i) + "\n";
    const UpdateState states[] = {
        UpdateState{},
        UpdateState{UpdateState::Kind::Checking, {}, {}},
        UpdateState{UpdateState::Kind::UpToDate, {}, {}},
        UpdateState::available({"1.0.0", long_notes, "", {}}),
        UpdateState::available({"1.0.0", "", "", {}}),
        UpdateState::failed("Không kết nối được tới GitHub. Kiểm tra mạng rồi thử lại."),
    };
    for (bool dark : {false, true}) {
        theme::use_variant(dark);
        for (const auto& state : states) {
            app.update_state = state;
            gui.frame([&] { pages::updates(app); });
            EXPECT_EQ(app.update_state, state) << "drawing alone starts no check";
        }
        gui.frame([&] { pages::about(app); });
    }
    theme::use_variant(false);
    EXPECT_FALSE(app.update_rx);
}
