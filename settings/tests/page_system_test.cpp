/*
 * Checks the system page on two levels. The first tests call the page's helpers directly with
 * fixed values and times, so the texts, the two-click restore and the folder handling are checked
 * without drawing. The last test draws the page in a window, finds the controls by moving the
 * pointer down one vertical line, clicks them by their order and reads the result from the app's
 * state and the saved file. A control added, removed or moved on that line therefore shifts the
 * indices the last test uses.
 */
#include "lurvin_settings/page_system.hpp"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app_window.hpp"
#include "imgui_fixture.hpp"
#include "page_gui.hpp"

#include "lurvin_core/macros.hpp"
#include "lurvin_settings/pages.hpp"

using namespace lurvin_settings;
using lurvin_prefs::engine::Status;
using lurvin_prefs::hotkey::Action;
using lurvin_prefs::hotkey::Hotkey;
using lurvin_prefs::settings::Appearance;
using lurvin_prefs::settings::Settings;

namespace {

// The system page over the page fixture's quiet world, with a settings file.
SettingsApp window() {
    // The world is a copy, so replacing reload here does not affect the other tests. Both paths
    // stay empty, and the settings come from the defaults that reload returns.
    World w = PageGui::quiet_world();
    w.reload = [] { return std::optional<Settings>(Settings{}); };
    return SettingsApp(Page::System, std::nullopt, std::nullopt, w);
}

}  // namespace

TEST(SystemPage, InputMethodRowFollowsTheLock) {
    // The result is optional: it has to be tested before it is read, because an unknown status
    // gives no row at all.
    const auto running = pages::engine_row(Status::Running);
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->running);
    EXPECT_EQ(running->description, "Đang chạy trên thanh menu.");
    const auto stopped = pages::engine_row(Status::NotRunning);
    ASSERT_TRUE(stopped);
    EXPECT_FALSE(stopped->running);
    EXPECT_EQ(stopped->description, "Chưa chạy. Cài đặt chỉ có tác dụng khi bộ gõ chạy.");
    EXPECT_FALSE(pages::engine_row(Status::Unknown)) << "an unknown state leaves the row out";
}

TEST(SystemPage, OtherInputMethodsInTheWarningOption) {
    const std::string head =
        "Hai bộ gõ cùng thêm dấu thì chữ bị lặp dấu. Bộ gõ báo lúc khởi động. ";
    // The same opening is expected in both cases and only the tail depends on the list: an empty
    // list has its own sentence, two names are joined with a comma.
    EXPECT_EQ(pages::other_ime_description({}), head + "Hiện không thấy bộ gõ nào khác.");
    EXPECT_EQ(pages::other_ime_description({"A", "B"}), head + "Đang chạy: A, B.");
}

TEST(SystemPage, SettingsFileAsShown) {
    EXPECT_EQ(pages::settings_file_text(std::nullopt), "Không xác định");
    EXPECT_EQ(pages::settings_file_text(std::filesystem::path("/Users/an/settings.ini")),
              "/Users/an/settings.ini");
    // The literal is split because a hex escape takes every hex digit that follows, so an unsplit
    // c would become part of the number. The lone 0xFF byte is not valid UTF-8 and comes out as
    // U+FFFD, while the letters around it stay.
    EXPECT_EQ(pages::settings_file_text(std::filesystem::path("/tmp/b\xff" "c")), "/tmp/b\uFFFDc");
}

TEST(SystemPage, KeyCapsReadControlOptionShiftCommandKey) {
    // The default toggle hotkey consists of modifiers alone, so there is no cap for a key after
    // them.
    EXPECT_EQ(pages::key_caps(Settings{}.hotkeys.toggle),
              (std::vector<std::string>{"Control", "Shift"}));
    // The parsed text names the modifiers in the reverse order on purpose: the caps follow the
    // page's fixed order, not the order in which the hotkey was written.
    EXPECT_EQ(pages::key_caps(Hotkey::parse("win+shift+alt+ctrl+k")),
              (std::vector<std::string>{"Control", "Option", "Shift", "Command", "K"}));
    EXPECT_TRUE(pages::key_caps(std::nullopt).empty());
}

TEST(SystemPage, AssignMovesTheCaptureAndClearsItsMessage) {
    SettingsApp app = window();
    pages::start_capture(app, Action::Toggle);
    // Leaves the first capture half done, with a modifier held and a message showing, so that the
    // second start has something to clear.
    app.capture_pending.ctrl = true;
    app.capture_message = "Control chưa dùng được.";
    pages::start_capture(app, Action::Method);
    EXPECT_EQ(app.capturing, Action::Method);
    EXPECT_EQ(app.capture_pending, Hotkey{});
    EXPECT_FALSE(app.capture_message);
}

TEST(SystemPage, RestoreTakesTwoClicksWithinFiveSeconds) {
    SettingsApp app = window();
    app.settings.appearance = Appearance::Dark;
    const Settings edited = app.settings;
    EXPECT_EQ(pages::restore_label(app, 100), "Khôi phục");

    pages::restore_click(app, 100);
    EXPECT_EQ(app.settings, edited) << "the first click only arms";
    // 104.9 - 100 is 4.9 seconds, still armed; at 105 the difference is exactly 5 and the arming
    // has ended.
    EXPECT_EQ(pages::restore_label(app, 104.9), "Bấm lần nữa để khôi phục");
    EXPECT_EQ(pages::restore_label(app, 105), "Khôi phục") << "armed for less than 5 seconds";

    // The arming from 100 has run out, so this click counts as a first one and stores 105. The
    // next click comes 4.5 seconds after that and carries out the restore.
    pages::restore_click(app, 105);
    EXPECT_EQ(app.settings, edited) << "a click 5 seconds later arms again";
    EXPECT_EQ(app.restore_armed_at, 105);
    pages::restore_click(app, 109.5);
    // The restore also disarms, so a further click would have to arm again before it could reset
    // anything.
    EXPECT_FALSE(app.restore_armed_at);
    EXPECT_EQ(app.settings.appearance, Appearance::System);
}

TEST(SystemPage, RestoreKeepsOnOffRulesIdentifierAndExpansions) {
    Settings s;
    // Fills both the fields that must survive and those that must go back, so that the comparison
    // below can tell the two groups apart.
    s.enabled = false;
    s.rules.push_back({"com.apple.Terminal", "Terminal", true,
                       lurvin_prefs::apps::AppMode::AlwaysEn, std::nullopt});
    s.install_id = "0123456789abcdef";
    s.config.macros.insert(U"vn", U"Việt Nam");
    s.config.use_macros = false;
    s.config.method = lurvin_core::config::Method::Vni;
    s.hotkeys.toggle.reset();
    s.hotkeys.settings = Hotkey::parse("ctrl+alt+s");
    s.remember_per_app = true;
    s.pause_non_latin = false;
    s.warn_other_ime = false;
    s.reedit_word = true;
    s.auto_update = false;
    s.fix_address_bar = false;
    s.appearance = Appearance::Light;

    const Settings r = pages::restored(s);
    // Starts from the defaults and copies over just the four things to keep. Comparing whole
    // objects means that any other field carried over from s fails the test, with no separate
    // check for it.
    Settings expected;
    expected.enabled = false;
    expected.rules = s.rules;
    expected.install_id = s.install_id;
    expected.config.macros = s.config.macros;
    EXPECT_EQ(r, expected);
    // The switch and the table are separate: use_macros returns to its default, on, while the
    // entries stay and still expand.
    EXPECT_TRUE(r.config.use_macros);
    EXPECT_EQ(r.hotkeys.toggle, Hotkey::parse("ctrl+shift"));
    EXPECT_EQ(r.config.macros.expand(U"vn"), std::optional<std::u32string>(U"Việt Nam"));
}

TEST(SystemPage, OpenFolderCreatesTheSettingsFolder) {
    const auto root = std::filesystem::path(::testing::TempDir()) / "lurvin-open-folder";
    // A folder left by an interrupted run would let the directory check pass without anything
    // having been created.
    std::filesystem::remove_all(root);
    const auto file = root / "Library/Application Support/lurvin/settings.ini";
    EXPECT_FALSE(pages::prepare_folder(std::nullopt));
    // None of the levels below root exists yet, so the call has to create the whole chain and not
    // just the last folder.
    EXPECT_EQ(pages::prepare_folder(file), file.parent_path());
    EXPECT_TRUE(std::filesystem::is_directory(file.parent_path()));
    EXPECT_EQ(pages::prepare_folder(file), file.parent_path()) << "an existing folder is fine";
    std::filesystem::remove_all(root);
}

TEST(SystemPage, OpenGetsTheFolderAsAnAbsolutePath) {
    EXPECT_EQ(pages::open_folder_command("/Users/an/Library"),
              (pages::Command{"/usr/bin/open", {"/Users/an/Library"}}));
    // Begins with a dash, which a command could take for an option. As an absolute path it begins
    // with a slash instead.
    const auto relative = pages::open_folder_command("-a/Library");
    ASSERT_EQ(relative.args.size(), 1u);
    EXPECT_EQ(relative.args[0].front(), '/') << "a folder must never read as an option";
}

namespace {

// The page in the window; the input method is not running and starting it is only counted.
struct SystemWindow : AppWindow {
    SystemWindow() : AppWindow(Page::System) { engine_exe = "/opt/lurvin/lurvin"; }
};

}  // namespace

// Along the right edge of the cards, top to bottom: start at login, "Khởi động", "Tối", the two
// compatibility switches, "Xoá" of the toggle hotkey, "Gán" of the other two, "Mở thư mục",
// "Khôi phục".
TEST_F(SystemWindow, ButtonsDoWhatTheySay) {
    frame();
    // The positions are measured once and used for all the clicks below, so the page must not move
    // its rows when a hotkey is cleared or a capture begins.
    const auto hits = controls_along(875, 80, 1000);
    ASSERT_EQ(hits.size(), 10u);

    click(875, hits[1]);
    EXPECT_EQ(started, std::vector<std::string>{"/opt/lurvin/lurvin"}) << "started once";

    click(875, hits[2]);
    EXPECT_EQ(app.settings.appearance, Appearance::Dark);

    click(875, hits[5]);
    EXPECT_FALSE(app.settings.hotkeys.toggle) << "Xoá empties the slot";

    click(875, hits[6]);
    EXPECT_EQ(app.capturing, Action::Method);

    // The two clicks test the arming through the real button: Dark must survive the first and be
    // gone after the second.
    click(875, hits[9]);
    EXPECT_EQ(app.settings.appearance, Appearance::Dark) << "the first click only arms";
    click(875, hits[9]);
    EXPECT_EQ(app.settings.appearance, Appearance::System);
    // The hotkey cleared through hits[5] is back as well, so the restore covers earlier edits
    // other than the appearance.
    EXPECT_EQ(app.settings.hotkeys.toggle, Settings{}.hotkeys.toggle);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, app.settings) << "every change is saved in its frame";
}
