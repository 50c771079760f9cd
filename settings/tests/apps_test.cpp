#include "lurvin_settings/apps.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app_window.hpp"
#include "imgui_fixture.hpp"

using namespace lurvin_settings;
using lurvin_core::charset::Charset;
using lurvin_prefs::apps::AppMode;
using lurvin_prefs::apps::AppRule;
using lurvin_prefs::engine::Status;

namespace {

AppRule rule(std::string id, std::string name, AppMode mode = AppMode::Vi,
             std::optional<Charset> charset = std::nullopt, bool send_keys = false) {
    return AppRule{std::move(id), std::move(name), send_keys, mode, charset};
}

std::vector<std::string> names_in_order(const std::vector<AppRule>& rules) {
    std::vector<std::string> names;
    for (std::size_t i : apps::display_order(rules)) names.push_back(rules[i].name);
    return names;
}

}  // namespace

TEST(AppsPage, CustomRulesFirstThenByLowerCaseNameInBytes) {
    const std::vector<AppRule> rules = {
        rule("com.vng.zalo", "Zalo"),
        rule("vn.anh", "Ánh"),
        rule("com.apple.Safari", "safari"),
        rule("com.apple.Terminal", "Terminal", AppMode::AlwaysEn),
        rule("b", "Same"),
        rule("a", "same"),
        rule("com.microsoft.Word", "Word", AppMode::En, Charset::Tcvn3),
        rule("com.google.Chrome", "Chrome", AppMode::Vi, std::nullopt, true),
    };
    EXPECT_EQ(names_in_order(rules),
              (std::vector<std::string>{"Chrome", "Terminal", "Word", "safari", "Same", "same",
                                        "Zalo", "Ánh"}))
        << "letters with marks after ASCII; equal names keep their list order";
}

TEST(AppsPage, RowTexts) {
    EXPECT_EQ(apps::detail_line(rule("com.apple.Safari", "Safari")),
              "com.apple.Safari · lần cuối gõ tiếng Việt");
    EXPECT_EQ(apps::detail_line(rule("com.x", "X", AppMode::En)), "com.x · lần cuối gõ tiếng Anh");
    EXPECT_EQ(apps::detail_line(rule("code", "code", AppMode::AlwaysEn)), "luôn gõ tiếng Anh");
    EXPECT_EQ(apps::charset_label(std::nullopt), "Bảng mã chung");
    EXPECT_EQ(apps::charset_label(Charset::Tcvn3), "TCVN3 (ABC)");
    EXPECT_EQ(apps::charset_label(Charset::Vni), "VNI Windows");
    EXPECT_EQ(apps::send_label(true), "Gửi từng phím");
    EXPECT_EQ(apps::send_label(false), "Gửi bình thường");
}

TEST(AppsPage, EmptyListSaysWhetherTheInputMethodRuns) {
    const std::string head =
        "Chưa có ứng dụng nào. Khi bộ gõ chạy, các ứng dụng bạn chuyển tới sẽ hiện ở đây (chỉ lưu "
        "trên máy này, trong tệp cài đặt). Bộ gõ đang ";
    EXPECT_EQ(apps::empty_text(Status::Running), head + "chạy trên thanh menu.");
    EXPECT_EQ(apps::empty_text(Status::NotRunning), head + "tắt.");
    EXPECT_EQ(apps::empty_text(Status::Unknown), head + "tắt.");
}

TEST(AppsPage, AddingMarksAMatchingRuleOrAppendsOne) {
    const std::vector<AppRule> base = {
        rule("com.apple.Terminal", "Terminal", AppMode::En, Charset::Vni),
        rule("com.apple.terminal", "Other"),
        rule("com.apple.Safari", "Safari"),
    };
    struct Case {
        std::string input;
        std::optional<std::size_t> marked;  // none: a rule is appended
        std::string appended_id;
    };
    const std::vector<Case> cases = {
        {"com.apple.terminal", 1, ""},             // exact identifier wins over an earlier fold
        {"  COM.APPLE.TERMINAL \t", 0, ""},        // trimmed, then the first case-blind match
        {"safari", 2, ""},                         // by displayed name
        {" com.new.App ", std::nullopt, "com.new.App"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        auto rules = base;
        std::string field = c.input;
        EXPECT_TRUE(apps::add(rules, field));
        EXPECT_EQ(field, "") << "the field is emptied";
        if (c.marked) {
            ASSERT_EQ(rules.size(), base.size());
            for (std::size_t i = 0; i < rules.size(); ++i) {
                AppRule expected = base[i];
                if (i == *c.marked) expected.mode = AppMode::AlwaysEn;
                EXPECT_EQ(rules[i], expected) << "only the mode of the matched rule changes";
            }
        } else {
            ASSERT_EQ(rules.size(), base.size() + 1);
            EXPECT_EQ(rules.back(), rule(c.appended_id, c.appended_id, AppMode::AlwaysEn));
            EXPECT_EQ(apps::detail_line(rules.back()), "luôn gõ tiếng Anh");
        }
    }
}

TEST(AppsPage, AddingNothingOrAnIdentifierTheFileCannotHold) {
    for (std::string input : {"", "   ", "a|b", "line\nbreak"}) {
        std::vector<AppRule> rules;
        std::string field = input;
        EXPECT_FALSE(apps::add(rules, field)) << input;
        EXPECT_TRUE(rules.empty());
        EXPECT_EQ(field, input) << "the field keeps its text";
    }
}

TEST(AppsPage, AlwaysEnglishSwitchAndForgettingTheOthers) {
    AppRule r = rule("x", "X", AppMode::En);
    apps::set_always_english(r, true);
    EXPECT_EQ(r.mode, AppMode::AlwaysEn);
    EXPECT_TRUE(apps::is_custom(r));
    apps::set_always_english(r, false);
    EXPECT_EQ(r.mode, AppMode::Vi) << "off is Vietnamese, not the mode from before";
    EXPECT_FALSE(apps::is_custom(r));

    std::vector<AppRule> rules = {
        rule("a", "A", AppMode::En),
        rule("b", "B", AppMode::Vi, Charset::Unicode),
        rule("c", "C"),
        rule("d", "D", AppMode::AlwaysEn),
        rule("e", "E", AppMode::En, std::nullopt, true),
    };
    apps::forget_others(rules);
    EXPECT_EQ(rules, (std::vector<AppRule>{rule("b", "B", AppMode::Vi, Charset::Unicode),
                                           rule("d", "D", AppMode::AlwaysEn),
                                           rule("e", "E", AppMode::En, std::nullopt, true)}));
}

namespace {

// The page in the window, with the settings file as a plain value.
struct AppsWindow : AppWindow {
    AppsWindow() : AppWindow(Page::Apps) { engine = Status::Running; }
};

}  // namespace

// The rows stand in another order than the list; "Xoá" must remove the rule of its own row.
TEST_F(AppsWindow, RemoveTakesTheRuleOfItsRow) {
    file->rules = {rule("com.vng.zalo", "Zalo"), rule("com.apple.Terminal", "Terminal", AppMode::AlwaysEn)};
    frame();
    ASSERT_EQ(app.settings.rules.size(), 2u);
    // Along the right edge of the cards: the remember switch, then one "Xoá" per row.
    const auto hits = controls_along(875, 80, 700);
    ASSERT_GE(hits.size(), 3u);
    click(875, hits[hits.size() - 2]);  // the first row shown: Terminal, the second in the list
    ASSERT_EQ(app.settings.rules.size(), 1u);
    EXPECT_EQ(app.settings.rules[0].name, "Zalo");
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->rules, app.settings.rules);
}

namespace {

std::vector<AppMode> modes(const std::vector<AppRule>& rules) {
    std::vector<AppMode> out;
    for (const AppRule& r : rules) out.push_back(r.mode);
    return out;
}

}  // namespace

// The first click takes its row out; the second of a double click falls on the row that slid
// up into its place and must not take that one too.
TEST_F(AppsWindow, ADoubleClickOnRemoveTakesOneRule) {
    file->rules = {rule("com.apple.Safari", "Safari"), rule("com.vng.zalo", "Zalo"),
                   rule("com.apple.Notes", "Notes")};
    frame();
    const auto hits = controls_along(875, 80, 700);  // the remember switch, one "Xoá" per row
    ASSERT_EQ(hits.size(), 4u);
    double_click(875, hits[1]);  // Notes, the first row shown
    ASSERT_EQ(app.settings.rules.size(), 2u);
    EXPECT_EQ(app.settings.rules[0].name, "Safari");
    EXPECT_EQ(app.settings.rules[1].name, "Zalo");
    wait_out_double_click();
    click(875, hits[1]);
    ASSERT_EQ(app.settings.rules.size(), 1u) << "a later click is taken";
    EXPECT_EQ(app.settings.rules[0].name, "Zalo");
}

// Switching a row to always English makes it custom, which moves it to the group at the top:
// while the pointer stays on the list the row keeps its place, so that a second click on the
// same spot switches the same application back.
TEST_F(AppsWindow, TwoClicksOnASwitchGiveItsApplicationBack) {
    file->rules = {rule("com.vng.zalo", "Zalo"), rule("com.apple.Safari", "Safari"),
                   rule("com.apple.Terminal", "Terminal", AppMode::AlwaysEn)};
    frame();
    const auto hits = controls_along(875, 80, 700);  // Terminal, Safari, Zalo
    ASSERT_EQ(hits.size(), 4u);
    const float y = hits[2];
    const float x = switch_left_of(875, y);
    double_click(x, y);
    EXPECT_EQ(modes(app.settings.rules), (std::vector{AppMode::Vi, AppMode::Vi, AppMode::AlwaysEn}));
    click(x, y);
    EXPECT_EQ(modes(app.settings.rules), (std::vector{AppMode::Vi, AppMode::AlwaysEn, AppMode::AlwaysEn}));
    // Once the pointer has left, Safari stands first in its group and Terminal second.
    gui.pointer(100, 900, false);
    frame();
    click(x, y);
    EXPECT_EQ(modes(app.settings.rules), (std::vector{AppMode::Vi, AppMode::AlwaysEn, AppMode::Vi}));
}

// A row's choices open in full inside the margins of their pop-up, and the sending choice's
// explanation is wrapped at a readable width inside the margins of its tooltip.
TEST_F(AppsWindow, DropdownsAndTooltipsHaveRoomForTheirText) {
    file->rules = {rule("com.apple.Safari", "Safari")};
    frame();
    const auto hits = controls_along(300, 80, 700);  // the add field, the charset, "Quên ..."
    ASSERT_EQ(hits.size(), 3u);
    const float y = hits[1];
    click(300, y);
    frame();
    const ImGuiWindow* choices = shown_window("##Combo_");
    ASSERT_TRUE(choices) << "the charset choices did not open";
    const float half_spacing = ImGui::GetStyle().ItemSpacing.y / 2;  // a choice's highlight
    EXPECT_EQ(choices->ScrollMax.y, 0.f);
    EXPECT_GE(choices->DC.CursorStartPos.y - half_spacing, choices->InnerClipRect.Min.y)
        << "the first choice is cut";
    EXPECT_LE(choices->DC.CursorMaxPos.y + half_spacing, choices->InnerClipRect.Max.y)
        << "the last choice is cut";

    click(700, y);  // beside the choices: they close
    gui.pointer(470, y, false);  // on the sending choice
    for (int i = 0; i < 3; ++i) frame();
    const ImGuiWindow* tip = shown_window("##Tooltip_");
    ASSERT_TRUE(tip) << "no tooltip on the sending choice";
    EXPECT_GE(tip->WindowPadding.x, 6.f);
    EXPECT_GE(tip->WindowPadding.y, 6.f);
    EXPECT_LE(tip->ContentSize.y + 2 * tip->WindowPadding.y, tip->Size.y) << "the text is cut";
    EXPECT_LE(tip->Size.x, 360.f) << "not wrapped";
    EXPECT_GE(tip->Pos.x, 214.f) << "over the sidebar";
}
