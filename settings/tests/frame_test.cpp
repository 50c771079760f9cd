/*
 * Steps the settings window through its per-frame logic without drawing, against a fake World
 * whose closures read and write plain fields. The FrameLoop tests pass times in as numbers and run
 * upkeep, then an optional edit, then finish; the assertions compare the app's state with the
 * fake's counters. The footer, the launch command, the engine launch and the screenshot steps are
 * called directly. A test changes the fake between calls to play the menu, a broken disk or a
 * missing program.
 */
#include "lurvin_settings/frame.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>

using namespace lurvin_settings;
using lurvin_prefs::engine::Status;
using lurvin_prefs::settings::Settings;

namespace {

// The outside world as the window sees it, with counters of what the window did to it.
struct FakeWorld {
    // Empty stands for settings that cannot be read. A successful save replaces it, so the next
    // reload returns what was written.
    std::optional<Settings> file = Settings{};
    Status status = Status::Running;
    bool autostart = false;
    // When false, set_autostart is still counted but leaves autostart as it was and reports
    // failure.
    bool autostart_works = true;
    std::error_code save_error;
    std::vector<std::string> processes;
    // Lies inside a bundle, so by default a launch goes through /usr/bin/open.
    std::optional<std::filesystem::path> exe = "/Applications/Lurvin.app/Contents/MacOS/lurvin";
    // An errno value as the spawn result; 0 means the program started.
    int spawn_error = 0;

    int reloads = 0, saves = 0, scans = 0, switches = 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> spawned;

    // The closures hold a pointer to this object, so it must outlive the World and stay where it
    // is. In return, a field changed after the app is built is seen by the very next call.
    World world() {
        World w;
        w.reload = [this] { ++reloads; return file; };
        w.save = [this](const Settings& s) {
            // Counted before the error is looked at, so a failed attempt shows up in saves while
            // file keeps its old content.
            ++saves;
            if (!save_error) file = s;
            return save_error;
        };
        w.engine_status = [this] { return status; };
        w.autostart_enabled = [this] { return autostart; };
        w.set_autostart = [this](bool on) {
            ++switches;
            if (autostart_works) autostart = on;
            return autostart_works;
        };
        w.process_names = [this] { ++scans; return processes; };
        w.spawn = [this](const std::string& p, const std::vector<std::string>& a) {
            spawned.emplace_back(p, a);
            return spawn_error;
        };
        w.engine_exe = [this] { return exe; };
        w.env = [](const char*) { return std::optional<std::string>(); };
        return w;
    }
};

struct FrameLoop : ::testing::Test {
    // Must stay declared before app: app's initializer calls fake.world(), and members are
    // destroyed in reverse order, so the closures never point at a dead fake.
    FakeWorld fake;
    SettingsApp app{Page::Overview, std::nullopt, std::nullopt, fake.world()};

    // One frame without drawing: upkeep, the page's edit, the end of the frame.
    void frame(double now, bool press = false,
               const std::function<void(SettingsApp&)>& edit = {}) {
        // The snapshot is taken after upkeep has had its chance to adopt the file. What finish
        // finds different is therefore the edit alone, and a reload is not saved back.
        auto before = frame::upkeep(app, now, press);
        if (edit) edit(app);
        frame::finish(app, before, now);
    }
};

}  // namespace

TEST_F(FrameLoop, NewProbesInOrderAndFallsBackToDefaults) {
    fake.file = std::nullopt;
    fake.status = Status::NotRunning;
    fake.autostart = true;
    // The fixture's own app was built before these fields changed, so a second one is needed to
    // see the constructor read them.
    SettingsApp fresh(Page::System, 7, updater::Release{"0.9.0", "", "", {}}, fake.world());
    EXPECT_EQ(fresh.settings, Settings{});
    EXPECT_TRUE(fresh.autostart);
    EXPECT_EQ(fresh.engine_running, Status::NotRunning);
    EXPECT_EQ(fresh.page, Page::System);
    EXPECT_EQ(fresh.doc, 7u);
    EXPECT_EQ(fresh.update_state.kind, updater::UpdateState::Kind::Available);
    EXPECT_EQ(fresh.update_state.release.version, "0.9.0");
    EXPECT_EQ(fresh.convert_from, lurvin_core::charset::Charset::Vni);
}

TEST_F(FrameLoop, RefreshEverySecondAndScanEveryTenSeconds) {
    fake.processes = {"launchd", "OtherIME", "Finder"};
    frame(100.0);  // the first frame does both though the constructor probed a moment ago
    EXPECT_EQ(fake.scans, 1);
    // One reload came from the constructor, one from this first frame.
    EXPECT_EQ(fake.reloads, 2);

    const int reloads = fake.reloads;
    // 0.4 and 0.9 seconds after the refresh at 100.0, both too early; exactly one second, at
    // 101.0, is enough.
    for (double t : {100.4, 100.9}) frame(t);
    EXPECT_EQ(fake.reloads, reloads) << "refreshed before a second had passed";
    frame(101.0);
    EXPECT_EQ(fake.reloads, reloads + 1);
    EXPECT_EQ(*app.last_refresh, 101.0);

    // Half-second steps are exact in binary, so the loop ends at 109.5 without drift, and 110.0 is
    // precisely ten seconds after the first scan.
    for (double t = 101.5; t < 110.0; t += 0.5) frame(t);
    EXPECT_EQ(fake.scans, 1);
    frame(110.0);
    EXPECT_EQ(fake.scans, 2);
}

TEST_F(FrameLoop, AdoptsTheFileWithoutWritingItBack) {
    frame(0.0);
    Settings changed = *fake.file;
    changed.enabled = false;
    fake.file = changed;
    frame(0.5);
    EXPECT_TRUE(app.settings.enabled) << "adopted before the second was up";
    frame(0.6, true);
    EXPECT_FALSE(app.settings.enabled) << "a press reloads at once";
    EXPECT_EQ(fake.saves, 0) << "adopting the file must never write it";

    fake.file = std::nullopt;  // unreadable: keep what the window holds
    // The press forces a reload that yields nothing, which leaves the held settings alone instead
    // of resetting them to defaults.
    frame(2.0, true);
    EXPECT_FALSE(app.settings.enabled);
}

TEST_F(FrameLoop, SavesOnceWhenTheFrameChangedTheSettings) {
    // Two fields change in one frame, yet they go out in a single save.
    frame(0.0, false, [](SettingsApp& a) {
        a.settings.enabled = false;
        a.settings.reedit_word = true;
    });
    EXPECT_EQ(fake.saves, 1);
    EXPECT_EQ(app.saved_at, 0.0);

    // The settings are compared at the end of the frame, not at each assignment, so a value that
    // returns to its start costs no write.
    frame(0.2, false, [](SettingsApp& a) {
        a.settings.enabled = true;
        a.settings.enabled = false;  // moved back within the frame
    });
    EXPECT_EQ(fake.saves, 1);
}

TEST_F(FrameLoop, ClickActsOnTheLatestFile) {
    frame(0.0);
    // A save writes the whole Settings, so a stale copy would undo the menu's change. At 0.3 no
    // timed refresh is due; it is the press that makes upkeep reload before the edit, and the file
    // ends up with both changes.
    Settings from_menu = *fake.file;
    from_menu.config.method = lurvin_core::config::Method::Vni;
    fake.file = from_menu;
    frame(0.3, true, [](SettingsApp& a) { a.settings.reedit_word = true; });
    ASSERT_TRUE(fake.file);
    EXPECT_EQ(fake.file->config.method, lurvin_core::config::Method::Vni) << "menu change lost";
    EXPECT_TRUE(fake.file->reedit_word);
}

TEST_F(FrameLoop, SaveFailureBecomesTheNoticeAndIsNotRetried) {
    fake.save_error = std::make_error_code(std::errc::no_such_file_or_directory);
    frame(0.0, false, [](SettingsApp& a) { a.settings.enabled = false; });
    ASSERT_TRUE(app.notice);
    EXPECT_EQ(*app.notice, "Không lưu được cài đặt: " + fake.save_error.message());
    EXPECT_FALSE(app.saved_at);
    EXPECT_FALSE(app.settings.enabled) << "the edit stays on screen";
    // The unsaved edit is already part of this frame's snapshot, so finish sees no difference and
    // does not try again.
    frame(0.5);
    EXPECT_EQ(fake.saves, 1);
    frame(1.0);  // the file still holds the old value and replaces the edit
    EXPECT_TRUE(app.settings.enabled);
}

TEST_F(FrameLoop, StartAtLoginSwitch) {
    frame(0.0, false, [](SettingsApp& a) { a.autostart = true; });
    EXPECT_TRUE(fake.autostart);
    EXPECT_FALSE(app.notice);

    fake.autostart_works = false;
    // The fake stays on because the switch fails, and the app's value goes back to true. The frame
    // at 0.2 then finds nothing changed, which keeps the count at 2.
    frame(0.1, false, [](SettingsApp& a) { a.autostart = false; });
    EXPECT_TRUE(app.autostart) << "a failed switch must turn back";
    EXPECT_EQ(app.notice, "Không đổi được chế độ khởi động cùng hệ thống.");
    EXPECT_EQ(fake.switches, 2);
    frame(0.2);
    EXPECT_EQ(fake.switches, 2);
}

TEST_F(FrameLoop, OtherInputMethodsFollowTheScan) {
    fake.processes = {"launchd", "Finder"};
    frame(0.0);
    EXPECT_TRUE(app.other_imes.empty());
    app.settings.warn_other_ime = false;  // the scan runs all the same
    fake.processes = {};
    // Ten seconds after the scan at 0.0, so the second one is due.
    frame(10.0);
    EXPECT_EQ(fake.scans, 2);
}

TEST(Footer, LinesLowestFirst) {
    FakeWorld fake;
    SettingsApp app(Page::Overview, std::nullopt, updater::Release{"0.9.0", "", "", {}}, fake.world());
    app.saved_at = 10.0;
    using P = theme::Palette;
    // 2.4 seconds after the save its line is still shown; at 12.5, 2.5 seconds after, it is gone.
    EXPECT_EQ(frame::footer(app, 12.4),
              (std::vector<frame::FooterLine>{{P::success, "Đã lưu thay đổi"},
                                               {P::accent, "Có bản cập nhật mới"},
                                               {P::success, "Bộ gõ đang chạy"}}));
    app.update_state = {};
    app.engine_running = Status::NotRunning;
    EXPECT_EQ(frame::footer(app, 12.5),
              (std::vector<frame::FooterLine>{{P::warning, "Bộ gõ chưa chạy"}}));
    app.engine_running = Status::Unknown;
    // An unknown engine state gives no line at all, rather than a warning.
    EXPECT_TRUE(frame::footer(app, 12.5).empty());
}

TEST(LaunchEngine, BundleOpensANewInstanceElseTheProgramItself) {
    // Only a path of the form name.app/Contents/MacOS/program counts as a bundle. The ending is
    // case-sensitive (X.App fails), the name may not be empty (.app fails), and both inner folders
    // must be there. Anything else is started directly with no arguments.
    const struct {
        const char* exe;
        frame::Launch want;
    } cases[] = {
        {"/Applications/X.app/Contents/MacOS/lurvin", {"/usr/bin/open", {"-n", "/Applications/X.app"}}},
        {"X.app/Contents/MacOS/lurvin", {"/usr/bin/open", {"-n", "X.app"}}},
        {"/opt/X.App/Contents/MacOS/lurvin", {"/opt/X.App/Contents/MacOS/lurvin", {}}},
        {"/opt/.app/Contents/MacOS/lurvin", {"/opt/.app/Contents/MacOS/lurvin", {}}},
        {"/opt/X.app/MacOS/lurvin", {"/opt/X.app/MacOS/lurvin", {}}},
        {"/Contents/MacOS/lurvin", {"/Contents/MacOS/lurvin", {}}},
        {"/home/u/build/lurvin", {"/home/u/build/lurvin", {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(frame::launch_command(c.exe), c.want) << c.exe;
}

TEST(LaunchEngine, FailuresBecomeTheNotice) {
    FakeWorld fake;
    SettingsApp app(Page::Overview, std::nullopt, std::nullopt, fake.world());
    app.launch_engine();
    ASSERT_EQ(fake.spawned.size(), 1u);
    EXPECT_EQ(fake.spawned[0].first, "/usr/bin/open");
    EXPECT_FALSE(app.notice);

    fake.spawn_error = EACCES;
    app.launch_engine();
    EXPECT_EQ(app.notice, "Không khởi động được bộ gõ: " + std::generic_category().message(EACCES));

    // Without a path there is nothing to spawn: the count stays at 2 and the notice carries
    // ENOENT.
    fake.exe = std::nullopt;
    app.launch_engine();
    EXPECT_EQ(fake.spawned.size(), 2u);
    EXPECT_EQ(app.notice, "Không khởi động được bộ gõ: " + std::generic_category().message(ENOENT));
}

TEST(Screenshot, AsksInTheEleventhFrameWritesAndCloses) {
    const std::string path = ::testing::TempDir() + "/lurvin-shot.ppm";
    shell::Frame f;
    // frames_done counts finished frames, so 10 is seen during the eleventh. The other frames ask
    // for a repaint so that frames keep coming without input, also at 11, while the image is
    // awaited.
    for (std::uint64_t done = 0; done < 12; ++done) {
        f.frames_done = done;
        shell::Commands c;
        frame::screenshot(path, f, c);
        EXPECT_EQ(c.screenshot, done == 10) << done;
        EXPECT_EQ(c.repaint_now, done != 10) << done;
        EXPECT_FALSE(c.close);
    }
    // Two RGBA pixels; the written file drops the alpha bytes 255 and 128.
    f.screenshot = shell::Image{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}};
    shell::Commands c;
    frame::screenshot(path, f, c);
    EXPECT_TRUE(c.close);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Eleven header bytes plus two pixels of three bytes make 17.
    EXPECT_EQ(bytes, std::string("P6\n2 1\n255\n\1\2\3\4\5\6", 17));

    shell::Commands unwritable;
    frame::screenshot(std::string("/nonexistent-dir/x.ppm"), f, unwritable);
    EXPECT_TRUE(unwritable.close) << "the window closes even when the file cannot be written";

    shell::Commands off;
    // Without a path nothing is asked for, even though f still holds an image.
    frame::screenshot(std::nullopt, f, off);
    EXPECT_FALSE(off.close || off.screenshot || off.repaint_now);
}
