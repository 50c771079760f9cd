/*
 * Covers the debug log from its text formatting up to the file and the threads it creates. The
 * formatting tests compare finished strings; the log tests open a Log on a simulated session
 * inside a temporary home folder and look at what is left on disk. Time belongs to the session, so
 * run_for decides the milliseconds that head each line. Written lines are compared after the Log
 * has gone out of scope, when its threads must be gone too.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "lurvin_app/debug.hpp"
#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::debug {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Eight columns is a minimum width, not a limit: 1234 gets four spaces in front, while the nine
// digits of 100000000 are written in full and push the text one column to the right.
TEST(DebugLine, MillisecondsRightAlignedInEightColumns) {
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "       0 m"},
        {5, "       5 m"},
        {1234, "    1234 m"},
        {12345678, "12345678 m"},
        {100000000, "100000000 m"},
    };
    for (const auto& [ms, want] : cases) EXPECT_EQ(line(ms, "m"), want) << ms;
}

TEST(DebugFormat, ArgumentsTakeTheirPlaces) {
    std::string out;
    std::optional<std::string> none;
    std::optional<std::string> app = std::string("Safari");
    // right(51, 3) yields " 51", hence the two spaces after "down" in the expected text. An empty
    // optional prints as None and a filled one as Some(...), with the string inside quoted.
    format_into(out, "down {} {} rep={} pid={} flags={} {} {} {}", right(51, 3), dbg(U'a'), 0, -1,
                hex(0x20000), dbg(none), dbg(app), true);
    EXPECT_EQ(out, R"(down  51 'a' rep=0 pid=-1 flags=0x20000 None Some("Safari") true)");

    std::string words;
    format_into(words, "bộ gõ khác đang chạy: {}, từ {}", dbg(std::vector<std::string>{"A", "B"}),
                dbg(std::u32string(U"chào")));
    EXPECT_EQ(words, R"(bộ gõ khác đang chạy: ["A", "B"], từ "chào")");

    int made = 0;
    std::string lazy_out;
    // The callable runs while the text is being built, and the counter proves that it runs once
    // for its one placeholder.
    format_into(lazy_out, "x {}", lazy([&] {
                    ++made;
                    return std::string("y");
                }));
    EXPECT_EQ(lazy_out, "x y");
    EXPECT_EQ(made, 1);
}

TEST(DebugFormat, QuotedEscapesWhatCannotBeShown) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"xin chào", R"("xin chào")"},
        {"a\"b\\c", R"("a\"b\\c")"},
        {"1\n2\r3\t4", R"("1\n2\r3\t4")"},
        {"\x1b\x7f", R"("\u{1b}\u{7f}")"},
        {"<không đọc được>", R"("<không đọc được>")"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(debug::quoted(in), want) << in;
}

// A home folder of its own for each test.
struct Home {
    // Must be built inside a running test, because current_test_info() is null elsewhere. The
    // process id keeps parallel runs apart, and leftovers are removed first so that each test
    // starts from an empty folder.
    Home() {
        path = fs::temp_directory_path() /
               ("lurvin-debug-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Home() { fs::remove_all(path); }
    fs::path log_folder() const { return path / "Library/Logs/Lurvin"; }
    fs::path log_file() const { return log_folder() / "lurvin.log"; }
    // A file that does not exist also gives an empty string, so an empty result alone does not
    // prove that the log was created.
    std::string read_log() const {
        std::ifstream in(log_file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path path;
};

bool has_log_threads(const sim::Session& s) {
    // The prefix matches both "lurvin-log" and "lurvin-log-screen", so one check covers the writer
    // and the screen logger.
    for (const auto& name : s.thread_names()) {
        if (name.starts_with("lurvin-log")) return true;
    }
    return false;
}

TEST(DebugLog, OffCostsNothingAndCreatesNothing) {
    Home home;
    sim::Session s;
    // HOME points at the temporary folder, so a log opened by mistake would show up there as a
    // Library folder.
    s.set_environment("HOME", home.path.string());
    ASSERT_EQ(LOG.load(), nullptr);
    // With LOG null the arguments must not be evaluated; the lazy callable fails the test if
    // anything calls it.
    log("không ghi {}", lazy([]() -> std::string {
            ADD_FAILURE() << "formatted while logging is off";
            return {};
        }));
    screen_signal();
    EXPECT_FALSE(fs::exists(home.path / "Library"));
    EXPECT_FALSE(has_log_threads(s));
}

TEST(DebugLog, WritesLinesFromTheStartInAPrivateFile) {
    Home home;
    fs::create_directories(home.log_folder());
    // Old text and the wider mode 0644 are put in place first, so the test shows that opening an
    // existing file both empties it and narrows it to 0600.
    std::ofstream(home.log_file()) << "old content\n";
    ::chmod(home.log_file().c_str(), 0644);
    sim::Session s;
    {
        // The inner block ends the Log's life before the file is compared and the thread names are
        // checked again.
        auto log = Log::open(s, home.path.string());
        ASSERT_TRUE(log);
        EXPECT_EQ(home.read_log(), "") << "the log is emptied at start";
        EXPECT_EQ(s.thread_names(), (std::vector<std::string>{"lurvin-log", "lurvin-log-screen"}));
        s.run_for(5ms);
        log->log("xin {}", "chào");
        // The clock already stands at 5 ms, so only the difference is added and the second line is
        // stamped 1234, not 1239.
        s.run_for(1234ms - 5ms);
        log->log("lần {}", 2);
    }
    EXPECT_EQ(home.read_log(), "       5 xin chào\n    1234 lần 2\n");
    EXPECT_FALSE(has_log_threads(s));
    struct stat st {};
    ASSERT_EQ(::stat(home.log_file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DebugLog, NewFoldersArePrivate) {
    Home home;
    sim::Session s;
    ASSERT_TRUE(Log::open(s, home.path.string()));
    // Each level that had to be created is checked, not just the last one, since a parent folder
    // with wider rights would otherwise go unnoticed.
    for (const auto& dir : {home.path / "Library", home.path / "Library/Logs", home.log_folder()}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << dir;
    }
}

TEST(DebugLog, StaysOffWhenItCannotBeOpenedSafely) {
    struct Case {
        const char* name;
        std::function<void(const Home&)> prepare;
    };
    // Each case puts a different obstacle in the way before the log is opened; all must end with a
    // null result and no log threads.
    const std::vector<Case> cases = {
        {"a file where the folder should be",
         [](const Home& h) {
             fs::create_directories(h.log_folder().parent_path());
             std::ofstream(h.log_folder()) << "x";
         }},
        {"the file is a symbolic link",
         [](const Home& h) {
             fs::create_directories(h.log_folder());
             std::ofstream(h.path / "elsewhere") << "keep";
             fs::create_symlink(h.path / "elsewhere", h.log_file());
         }},
        {"the folder is a symbolic link",
         [](const Home& h) {
             fs::create_directories(h.path / "other");
             fs::create_directories(h.log_folder().parent_path());
             fs::create_directory_symlink(h.path / "other", h.log_folder());
         }},
    };
    for (const auto& c : cases) {
        // The path depends on the test's name, so each pass reuses the same one; the previous Home
        // has to be destroyed before the next is made.
        Home home;
        c.prepare(home);
        sim::Session s;
        EXPECT_EQ(Log::open(s, home.path.string()), nullptr) << c.name;
        EXPECT_FALSE(has_log_threads(s)) << c.name;
        // Only the symbolic link case creates this file. Emptying the log through the link would
        // have wiped "keep".
        if (fs::exists(home.path / "elsewhere")) {
            std::ifstream in(home.path / "elsewhere");
            std::string kept;
            in >> kept;
            EXPECT_EQ(kept, "keep") << c.name << ": the link's target is untouched";
        }
        // This file would appear only if the log had been created through the linked folder.
        EXPECT_FALSE(fs::exists(home.path / "other/lurvin.log")) << c.name;
    }
}

TEST(DebugLog, NoHomeNoLog) {
    sim::Session s;
    // A missing home and an empty one are treated alike; enable meets the same situation through
    // the session's environment and leaves LOG null.
    EXPECT_EQ(Log::open(s, std::nullopt), nullptr);
    EXPECT_EQ(Log::open(s, std::string()), nullptr);
    EXPECT_FALSE(enable(s)) << "HOME is not set in this session";
    EXPECT_EQ(LOG.load(), nullptr);
    EXPECT_FALSE(has_log_threads(s));
}

TEST(DebugLog, NoWriterThreadNoLog) {
    Home home;
    sim::Session s;
    // The folder itself is usable here, so the null result comes from the thread that could not be
    // started.
    s.set_thread_spawn_fails(true);
    EXPECT_EQ(Log::open(s, home.path.string()), nullptr);
}

constexpr std::int32_t kApp = 300;

TEST(DebugLog, ScreenLoggerReadsOnceAfterABurstOfWordEnds) {
    Home home;
    sim::Session s;
    sim::AppSpec app;
    app.pid = kApp;
    s.add_app(app);
    std::u16string hundred;
    for (int i = 0; i < 10; ++i) hundred += u"0123456789";
    // Five units replace the last five digits, so the length stays 100. The log shows the final 60
    // units, from 40 to 99: 55 digits, then chào and the quote, which is escaped.
    hundred.replace(95, 5, u"chào\"");
    s.set_field(kApp, hundred);
    {
        auto log = Log::open(s, home.path.string());
        ASSERT_TRUE(log);
        ASSERT_TRUE(log->has_screen_logger());
        // Signals at 0, 100 and 100 ms lead to one reading at 300, and the signal at 350 to one at
        // 650. The 300 ms therefore count from the first signal of a burst; later ones do not push
        // the reading back.
        log->screen_signal();
        s.run_for(100ms);
        log->screen_signal();
        log->screen_signal();
        s.run_for(250ms);
        s.set_trusted(false);  // the next reading fails
        log->screen_signal();
        s.run_for(300ms);
    }
    EXPECT_EQ(home.read_log(),
              "     300 màn hình: \"0123456789012345678901234567890123456789012345678901234chào\\\"\"\n"
              "     650 màn hình: \"<không đọc được>\"\n");
}

}  // namespace
}  // namespace lurvin_app::debug
