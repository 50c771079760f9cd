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
