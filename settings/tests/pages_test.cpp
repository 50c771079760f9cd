/*
 * Tests the example typing, the window as a whole and the finished program. The window tests set
 * the outside state as plain values, draw frames, look for controls by hovering along a vertical
 * line and click what they found; they then read the app's state, the count of saves and the
 * commands each frame returned. Those commands matter as much as the picture, because they decide
 * whether the window draws again at once or sleeps. The last test runs the built program in a
 * virtual display and reads the image it writes.
 */
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/frame.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app_window.hpp"
#include "imgui_fixture.hpp"
#include <imgui_internal.h>
#include "lurvin_core/macros.hpp"
#include "lurvin_settings/theme.hpp"

using namespace lurvin_settings;
using lurvin_core::config::Config;
using lurvin_core::config::Method;
using lurvin_prefs::settings::Settings;

TEST(Sim, ExamplesComeFromTheEngineInUnicode) {
    Config telex;
    EXPECT_EQ(pages::sim(telex, "tieengs vieetj"), "tiếng việt");
    EXPECT_EQ(pages::sim(telex, ""), "");
    // With this character set the engine's output would not be Unicode, and the page could not
    // show it, so sim must set it aside.
    telex.charset = lurvin_core::charset::Charset::Tcvn3;
    EXPECT_EQ(pages::sim(telex, "tieengs vieetj"), "tiếng việt") << "examples are always Unicode";

    Config vni;
    vni.method = Method::Vni;
    EXPECT_EQ(pages::sim(vni, "tie6ng1 vie6t5"), "tiếng việt");
    EXPECT_EQ(pages::sim(vni, "hoa2 khoe3 thuy3"), "hòa khỏe thủy");
    vni.tone_style = lurvin_core::config::ToneStyle::Modern;
    EXPECT_EQ(pages::sim(vni, "hoa2 khoe3 thuy3"), "hoà khoẻ thuỷ");
}

TEST(Sim, KeepsTheTextExpansionTable) {
    Config config;
    config.macros.insert(U"vn", U"Việt Nam");
    config.use_macros = true;
    EXPECT_EQ(pages::sim(config, "vn "), "Việt Nam ");
    // The entry is still in the table; with the switch off the same keys must come out unchanged.
    config.use_macros = false;
    EXPECT_EQ(pages::sim(config, "vn "), "vn ");
}

namespace {

// The window without its outside world: the file, the lock and the process list are plain
// values here.
using Window = AppWindow;

}  // namespace

TEST_F(Window, EveryPageDrawsInBothVariants) {
    // Gives the optional parts something to show, so that their drawing code runs too.
    app.notice = "Không lưu được cài đặt: lỗi thử";
    app.other_imes = {"A", "B"};
    app.playground_input = "Vieetj Nam";
    for (auto appearance : {lurvin_prefs::settings::Appearance::Light,
                            lurvin_prefs::settings::Appearance::Dark}) {
        // The file and the app's copy change together and so stay equal; the zero saves expected
        // below then speak of drawing alone.
        file->appearance = appearance;
        app.settings.appearance = appearance;
        for (const auto& entry : PAGES) {
            app.page = entry.page;
            auto commands = frame();
            // Half a second is the idle wait: nothing on a page may ask for a shorter one while
            // nothing happens.
            EXPECT_EQ(commands.repaint_after, 0.5);
            EXPECT_FALSE(commands.close);
        }
        // Read after the pages are drawn, since it is the drawing that brings the theme in line
        // with the chosen appearance.
        EXPECT_EQ(theme::DARK, appearance == lurvin_prefs::settings::Appearance::Dark);
    }
    EXPECT_EQ(saves, 0) << "drawing alone must not write the settings file";
    EXPECT_TRUE(app.notice) << "the notice stays on every page until closed";
}

TEST_F(Window, SwitchingVietnamesOffOnTheStatusCardSavesInThatFrame) {
    engine = lurvin_prefs::engine::Status::Running;
    frame();
    // The status card's switch is the first control on a vertical line near the right edge.
    const auto hits = controls_along(858, 60, 400);
    ASSERT_FALSE(hits.empty()) << "no switch found";
    EXPECT_TRUE(app.settings.enabled);
    click(858, hits[0]);
    EXPECT_FALSE(app.settings.enabled);
    // Exactly one save: the frames after the change must not write the file again.
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->enabled);
    EXPECT_TRUE(app.saved_at);
}

// Each of the three reasons is tried alone, which shows that one is enough.
TEST(WindowLoop, InputAndMotionDrawTheNextFrameAtOnceAndIdleWaits) {
    const struct {
        bool input, repaint_now, screenshot, at_once;
    } cases[] = {
        {false, false, false, false},  // idle: sleep until input or the timer
        {true, false, false, true},    // a click shows its result in the very next frame
        {false, true, false, true},    // something moves
        {false, false, true, true},    // the picture is on its way
    };
    for (const auto& c : cases) {
        shell::Commands last;
        last.repaint_now = c.repaint_now;
        last.screenshot = c.screenshot;
        // Set in all the cases, so the idle one also shows that a pending timer is no reason to
        // draw at once.
        last.repaint_after = 0.5;
        EXPECT_EQ(shell::draw_at_once(c.input, last), c.at_once)
            << c.input << c.repaint_now << c.screenshot;
    }
}

TEST_F(Window, ASwitchAsksForFramesWhileItSlidesOnly) {
    engine = lurvin_prefs::engine::Status::Running;
    frame();
    // A frame is drawn before this one so that the window has settled; without input it must then
    // ask for nothing.
    EXPECT_FALSE(frame().repaint_now) << "an idle window must wait";
    const auto hits = controls_along(858, 60, 400);
    ASSERT_FALSE(hits.empty()) << "no switch found";
    // Press and release are drawn by hand instead of through click(), because the commands of the
    // release frame itself are needed.
    gui.pointer(858, hits[0], true);
    frame(true);
    gui.pointer(858, hits[0], false);
    EXPECT_TRUE(frame().repaint_now) << "the knob starts to slide in the frame of the click";
    EXPECT_FALSE(app.settings.enabled);
    // The limit of 100 frames ends the loop if the slide never stops, and the last check then
    // reports it.
    int moving = 0;
    while (frame().repaint_now && moving < 100) ++moving;
    EXPECT_GT(moving, 0);
    EXPECT_LT(moving, 100) << "the window keeps drawing after the switch came to rest";
}

TEST_F(Window, SidebarRowsChangeThePage) {
    frame();
    const auto rows = controls_along(100, 40, 560);
    ASSERT_EQ(rows.size(), PAGES.size()) << "one row per page";
    // 31 + 8 puts the centres 39 apart. They come from a scan at separate heights, so a difference
    // of 2 is allowed.
    EXPECT_NEAR(rows[1] - rows[0], 31 + 8, 2) << "rows 31 high, the theme's spacing between them";
    click(100, rows[6]);
    EXPECT_EQ(app.page, Page::System);
    // A second click on the row of the shown page must leave it open, not switch it off or go
    // elsewhere.
    click(100, rows[6]);
    EXPECT_EQ(app.page, Page::System);
    click(100, rows[0]);
    EXPECT_EQ(app.page, Page::Overview);
    // The page shown is not part of the saved settings, so moving between pages writes nothing.
    EXPECT_EQ(saves, 0);
}

// The page area keeps one scroll position for every page: a page shown after another starts at
// its top, whether a sidebar row or the page itself changed it.
TEST_F(Window, ANewPageStartsAtItsTop) {
    // The low window makes the page taller than its area; otherwise there would be nothing to
    // scroll.
    ImGui::GetIO().DisplaySize = ImVec2(820, 600);
    frame();
    const auto rows = controls_along(100, 40, 560);
    ASSERT_EQ(rows.size(), PAGES.size());
    const auto page_area = [] {
        // ImGui builds the name of a child window from its parent's name and an identifier, so the
        // window is found by a part of its name.
        for (ImGuiWindow* window : GImGui->Windows)
            if (std::string_view(window->Name).find("##page") != std::string_view::npos) return window;
        return static_cast<ImGuiWindow*>(nullptr);
    };
    // The two pages stand for the two ways of changing: Method through a sidebar click, Macros by
    // setting the field as a page would.
    for (const Page page : {Page::Method, Page::Macros}) {
        app.page = Page::Rules;
        frame();
        // ImGui applies the new position when the window is next begun, hence the frame after it.
        // It also limits the value to the scrollable height, so a page that is too short ends
        // below 300 and stops the test.
        ImGui::SetScrollY(page_area(), 300);
        frame();
        ASSERT_EQ(page_area()->Scroll.y, 300.f) << "the page is too short to scroll";
        if (page == Page::Method) {
            click(100, rows[1]);
        } else {
            app.page = page;
            frame();
        }
        ASSERT_EQ(app.page, page);
        EXPECT_EQ(page_area()->Scroll.y, 0.f) << info(page).slug << " opens where the last page was";
    }
}

TEST_F(Window, AtTheMinimumSizeTheFooterStaysOffTheNavigation) {
    ImGui::GetIO().DisplaySize = ImVec2(820, 600);
    // An available update and a fresh save bring the footer to its full three lines, the case with
    // the least room for the navigation.
    app.update_state.kind = updater::UpdateState::Kind::Available;
    app.saved_at = 0;
    now = 0;
    frame();
    // ImGui lays out from sizes measured in the frame before, so a second frame is needed for the
    // positions to settle.
    frame();
    ASSERT_EQ(lurvin_settings::frame::footer(app, now).size(), 3u);
    const auto rows = controls_along(100, 40, 600);
    ASSERT_EQ(rows.size(), PAGES.size()) << "a navigation row cannot be reached";
    // The scan has drawn many frames; renewing the time keeps the saved line in the footer while
    // the sidebar is measured.
    app.saved_at = now;
    frame();
    // The content height is compared, not the visible one, because the sidebar may scroll. The
    // last row's centre plus 15.5 is its lower edge, and three lines of 28 add 84 below it.
    const ImGuiWindow* sidebar = ImGui::FindWindowByName("##sidebar");
    ASSERT_TRUE(sidebar);
    // Three lines at least 28 high each, below the last row, within the scrolled content.
    EXPECT_GE(sidebar->ContentSize.y + 18, rows.back() + 31.f / 2 + 3 * 28)
        << "the footer lies over the navigation";
}

TEST_F(Window, OutsideWordsTheWindowShowsAreDrawnNotQuestionMarks) {
    if (!std::filesystem::exists("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
        GTEST_SKIP() << "no DejaVu";
    const auto has = [](char32_t c) {
        // The plain lookup would return the fallback glyph for a missing letter and make every
        // letter seem present; this one returns null. The font is fetched anew each time, so no
        // pointer outlives a rebuild.
        return theme::font(theme::Family::Proportional, 14)->FindGlyphNoFallback(static_cast<ImWchar>(c));
    };
    // If the letters were loaded from the start, the checks at the end would prove nothing.
    ASSERT_FALSE(has(U'Н') || has(U'Ω'));
    app.notice = "Không lưu được cài đặt: Нет места";    // a system's words
    app.update_state = updater::UpdateState::failed("Ωmega");  // a server's
    // The order matters: drawing meets the new letters first, and update_fonts() then adds them
    // between frames.
    frame();
    EXPECT_TRUE(theme::update_fonts());
    EXPECT_TRUE(has(U'Н')) << "a notice";
    EXPECT_TRUE(has(U'Ω')) << "a failed check";
}

TEST_F(Window, ReleaseAnswersAreTakenWhateverPageIsShown) {
    // The legal page has nothing to do with updates, so the answer must be picked up by the
    // window's frame and not by a page.
    app.page = Page::Legal;
    auto [tx, rx] = channel::make<updater::UpdateMsg>();
    app.update_rx = std::move(rx);
    app.update_state.kind = updater::UpdateState::Kind::Checking;
    frame();
    // An empty channel is not an answer: the check goes on and the state stays as it was.
    EXPECT_EQ(app.update_state.kind, updater::UpdateState::Kind::Checking);
    tx.send(updater::UpdateMsg{updater::FetchResult{updater::Release{"9.0.0", "", "", {}}, ""}});
    frame();
    EXPECT_EQ(app.update_state.kind, updater::UpdateState::Kind::Available);
    EXPECT_TRUE(app.update_rx) << "the receiver stays in place";
}

TEST_F(Window, ScreenshotModeKeepsFramesComing) {
    screenshot_path = ::testing::TempDir() + "/lurvin-window.ppm";
    // Nothing moves and there is no input, so an ordinary window would sleep here; the path alone
    // keeps the frames coming.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame().repaint_now);
}

// The real program under a virtual X server: it opens its window, draws ten frames, writes
// the picture and quits by itself.
TEST(Program, WritesAScreenshotUnderXvfb) {
    const std::filesystem::path program =
        std::filesystem::path(LURVIN_BINARY_DIR) / "Lurvin.app/Contents/MacOS/lurvin-settings";
    // Without the built program or the virtual display there is nothing to test, so the test is
    // skipped and does not fail.
    if (!std::filesystem::exists(program)) GTEST_SKIP() << "the program is not built";
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";

    const auto dir = std::filesystem::path(::testing::TempDir()) / "lurvin-settings-smoke";
    // Removes the picture of an earlier run, which would otherwise pass for a new one.
    std::filesystem::remove_all(dir);
    // The program gets its own home folder, so the user's settings are neither read nor changed
    // and the last check can look for a file written by this run.
    std::filesystem::create_directories(dir / "home");
    const auto picture = dir / "shot.ppm";
    // Leak reports of the X and GL libraries are theirs, not the program's.
    const std::string command =
        "cd '" + dir.string() + "' && HOME='" + (dir / "home").string() +
        "' LURVIN_SCREENSHOT='" + picture.string() +
        "' LURVIN_SCREENSHOT_HEIGHT=620 ASAN_OPTIONS=detect_leaks=0 timeout 60 xvfb-run -a -s "
        "'-screen 0 1280x1024x24' '" + program.string() + "' >'" + (dir / "log").string() +
        "' 2>&1";
    // Zero means that the whole command ended normally with exit code 0. A program that hangs is
    // stopped after 60 seconds, and that gives another value.
    const int status = std::system(command.c_str());
    // Read before the status is checked, so that a failure shows what the program printed.
    std::ifstream log(dir / "log");
    std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    ASSERT_EQ(status, 0) << output;

    std::ifstream in(picture, std::ios::binary);
    ASSERT_TRUE(in) << "no picture written\n" << output;
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    // One whitespace byte separates the header from the pixels and the extraction above leaves it
    // unread. Kept, it would make the data one byte too long and shift every colour.
    in.get();
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(width, 940);
    EXPECT_EQ(height, 620);
    EXPECT_EQ(depth, 255);
    std::string pixels((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Three bytes per pixel: 940 * 620 * 3 is 1748400. The exact size must hold before single
    // pixels are read below.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height * 3);
    // The sidebar's light fill at its left edge, below the logo.
    const std::size_t at = (static_cast<std::size_t>(300) * width + 2) * 3;
    // The pixel at x 2, y 300 begins at byte (300 * 940 + 2) * 3 = 846006. The casts are needed
    // because a signed char would hold 0xEC as a negative number and never equal it.
    EXPECT_EQ(static_cast<unsigned char>(pixels[at]), 0xEC);
    EXPECT_EQ(static_cast<unsigned char>(pixels[at + 1]), 0xEF);
    EXPECT_EQ(static_cast<unsigned char>(pixels[at + 2]), 0xF3);
    EXPECT_FALSE(std::filesystem::exists(dir / "home/Library/Application Support/lurvin/settings.ini"))
        << "opening the window must not write settings";
}
