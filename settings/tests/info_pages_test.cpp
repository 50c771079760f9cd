/*
 * Covers the update page from its texts to its drawing, and draws the about page. An UpdateState
 * goes through update_view, which picks the line, the trimmed notes and whether the check button
 * is on; note_lines then breaks the notes to a width, and wrapped_notes keeps that result between
 * frames. The last test opens the real page with very long notes and looks into Dear ImGui's own
 * windows and draw lists.
 */
#include "lurvin_settings/info_pages.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cfloat>
#include <string>
#include <string_view>
#include <vector>

#include "imgui_fixture.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_settings/pages.hpp"
#include "page_gui.hpp"

using namespace lurvin_settings;
using lurvin_settings::pages::UpdateView;
using updater::UpdateState;

TEST(UpdatePage, LinesOfEachState) {
    using Line = UpdateView::Line;
    // The fields are the kind of line, its message, the notes and whether the check button is
    // enabled.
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
    // The second string holds a no-break space and an ideographic space: trimming covers Unicode
    // blanks as well as ASCII ones.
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
    // Answers just the three questions asked while the app is built. The pages are drawn without
    // upkeep, so no scan or save comes up.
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
        // The variant is shared by the whole process, which is why the light one is put back after
        // the loop.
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

TEST(UpdatePage, NoteLinesFollowTheTextAndTheWidth) {
    HeadlessGui gui;
    using V = std::vector<std::string_view>;
    // Empty lines are kept, and a carriage return before the line feed is not part of the line.
    EXPECT_EQ(pages::note_lines("a\n\nb\r\nc", 500), (V{"a", "", "b", "c"}));
    EXPECT_EQ(pages::note_lines("", 500), (V{""}));
    // A character wider than the box still takes a line, so wrapping always advances. The ệ takes
    // several bytes and is not cut.
    EXPECT_EQ(pages::note_lines("việt", 1), (V{"v", "i", "ệ", "t"})) << "too narrow: one character each";

    // Broken at blanks, each line as wide as the box at most, and nothing lost but the blanks.
    std::string paragraph;
    for (int i = 0; i < 200; ++i) paragraph += "sửa lỗi gõ số " + std::to_string(i) + " ";
    // The final blank has to go: breaks drop their blanks, so joining the lines could not bring it
    // back.
    paragraph.pop_back();
    const V lines = pages::note_lines(paragraph, 300);
    EXPECT_GT(lines.size(), 20u);
    std::string joined;
    ImFont* font = theme::font(theme::Family::Proportional, 12.5f);
    for (std::string_view line : lines) {
        EXPECT_LE(font->CalcTextSizeA(12.5f, FLT_MAX, 0, line.data(), line.data() + line.size()).x, 300.f)
            << line;
        EXPECT_NE(line.back(), ' ') << "a break drops its blank";
        // Exactly one blank between lines restores the paragraph, so a lost word or a break inside
        // one would show in the comparison.
        joined += (joined.empty() ? "" : " ") + std::string(line);
    }
    EXPECT_TRUE(joined == paragraph) << "the lines joined at blanks give the text back";

    // Characters without width would all fit on one line: lines stay short, whole characters.
    const std::string marks = [] {
        std::string s;
        for (int i = 0; i < 10'000; ++i) s += "\u0301";
        return s;
    }();
    // Each mark is two bytes, so 20,000 bytes at no more than 512 a line need at least 40 lines.
    // The sum proves that none were dropped at the breaks.
    std::size_t bytes = 0;
    for (std::string_view line : pages::note_lines(marks, 500)) {
        EXPECT_LE(line.size(), 512u);
        EXPECT_TRUE(lurvin_core::text::is_valid_utf8(line));
        bytes += line.size();
    }
    EXPECT_EQ(bytes, marks.size());
}

// The notes box draws the lines of its width in every frame; they are wrapped once.
TEST(UpdatePage, NotesAreWrappedOncePerTextAndWidth) {
    HeadlessGui gui;
    std::string notes;
    for (int i = 0; i < 20'000; ++i) notes += "\u200B";  // no width at all
    const auto* lines = pages::wrapped_notes(notes, 300).data();
    // The same data pointer means the stored lines were handed out again. Passing a copy of the
    // string shows that equal text is enough; it need not be the same object.
    EXPECT_EQ(pages::wrapped_notes(std::string(notes), 300).data(), lines) << "wrapped again";
    EXPECT_EQ(pages::wrapped_notes(notes, 200), pages::note_lines(notes, 200)) << "another width";
    // Only the text changes here, the width stays 200, so the stored lines must be replaced for
    // that reason alone.
    notes += "\nx";
    EXPECT_EQ(pages::wrapped_notes(notes, 200), pages::note_lines(notes, 200)) << "another text";
}

// Notes as long as GitHub allows: the page opens and scrolls to any point, and only the lines in
// view are drawn (a draw list indexes at most 65,536 vertices).
TEST_F(PageGui, LongReleaseNotesScrollAndDrawOnlyWhatIsInView) {
    std::string paragraph;
    // 7,812 repeats give 124,992 characters in one paragraph, which tests wrapping; the changelog
    // below tests many short lines instead.
    for (int i = 0; i < 125'000 / 16; ++i) paragraph += "Sửa lỗi bỏ dấu. ";  // 16 characters
    paragraph.pop_back();
    std::string changelog;
    for (int i = 0; i < 5000; ++i) changelog += "- dòng ghi chú số " + std::to_string(i) + "\n";
    body = pages::updates;
    for (const std::string& notes : {paragraph, changelog}) {
        app.update_state = updater::UpdateState::available({"1.0.0", notes, "", {}});
        // The box learns its content's height a frame late, and once more with its scroll bar.
        for (int i = 0; i < 3; ++i) frame();
        ImGuiWindow* box = nullptr;
        for (ImGuiWindow* window : ImGui::GetCurrentContext()->Windows) {
            // The box is a child window, whose full name contains more than its own label, so a
            // part of the name is matched.
            if (std::string_view(window->Name).find("##notes") != std::string_view::npos) box = window;
        }
        ASSERT_NE(box, nullptr);
        const float height = box->InnerRect.GetHeight();
        EXPECT_LE(height, 160.f);
        // Wrapped at the width left beside the scroll bar, the one the page itself draws with;
        // another width would give another line count.
        const auto lines = pages::note_lines(pages::update_view(app.update_state).notes,
                                             box->ContentRegionRect.GetWidth());
        // The furthest scroll plus the visible height is the full content height, at 12.5 pixels a
        // line: 5,000 unbroken lines would make 62,500.
        EXPECT_NEAR(box->ScrollMax.y + height, 12.5f * static_cast<float>(lines.size()), 2.f)
            << "every line can be scrolled to";
        for (const float at : {0.f, 0.5f, 1.f}) {
            ImGui::SetScrollY(box, box->ScrollMax.y * at);
            // A requested scroll takes effect when the window begins in the next frame; the second
            // frame draws with it settled.
            frame();
            frame();
            EXPECT_NEAR(box->Scroll.y, box->ScrollMax.y * at, 1.f);
            const ImDrawData* drawn = ImGui::GetDrawData();
            for (int i = 0; i < drawn->CmdListsCount; ++i) {
                // Each visible character takes four vertices. The paragraph has 13 of them per
                // repeat, so drawing it whole would need 406,224.
                EXPECT_LT(drawn->CmdLists[i]->VtxBuffer.Size, 20'000)
                    << drawn->CmdLists[i]->_OwnerName << " at " << at;
            }
        }
    }
}
