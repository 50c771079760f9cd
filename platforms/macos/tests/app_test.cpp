/*
 * Drives the application against a simulated macOS session and checks what a user would notice:
 * the menu, alerts, settings file, child processes and text in the simulated fields. Most tests
 * build a Fixture, save settings or adjust the session, call start, and then move time on with
 * settle or run_for before they look. Results are compared in three places that must agree or
 * deliberately differ: the file on disk, the settings held by the running app, and the tap's state
 * in the Statics. HOME and the running app are process-wide, so two fixtures must not be alive at
 * the same time. One test starts the built program itself, because it needs two real processes
 * writing to one log.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "lurvin_app/app/app.hpp"
#include "lurvin_app/app/target.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_app/sim/session.hpp"
#include "lurvin_prefs/app_id.hpp"
#include "lurvin_prefs/engine.hpp"

namespace lurvin_app::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using lurvin_core::charset::Charset;
using lurvin_core::config::Method;
using lurvin_prefs::apps::AppMode;
using lurvin_prefs::apps::AppRule;

// Process ids of the two applications that each Fixture registers. Tests that never switch find
// the editor in front.
constexpr std::int32_t kEditor = 500;
constexpr std::int32_t kMail = 501;
constexpr const char* kGuide = "Lurvin cần quyền Trợ năng để gõ tiếng Việt";
// The button after the first one. In the permission guide this is "Để sau", in the warning about
// other input methods "Không nhắc lại".
constexpr std::int32_t kSecondButton = platform::alert_first_button + 1;

// A fresh HOME for the settings file and the lock.
class TempHome {
public:
    TempHome() {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable string
        // and not a literal.
        std::string pattern = (fs::temp_directory_path() / "lurvin-app-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        // Copied into a string before setenv runs, since the pointer from getenv need not stay
        // valid once the variable changes.
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", dir_.c_str(), 1);
    }
    ~TempHome() {
        // An unset HOME and an empty one are different states, so the old value is put back
        // exactly or the variable is removed.
        if (old_) ::setenv("HOME", old_->c_str(), 1);
        else ::unsetenv("HOME");
        // The overload with an error code does not throw for a file system error, which in a
        // destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    const fs::path& path() const { return dir_; }
    // Only computes the path. Tests that put a file there before the app has run must create the
    // folder themselves.
    fs::path settings_dir() const { return dir_ / "Library" / "Application Support" / "lurvin"; }

private:
    fs::path dir_;
    // Empty when HOME was not set at construction.
    std::optional<std::string> old_;
};

// A file that does not exist reads as an empty string, which lets callers poll for a log that has
// not been created yet.
std::string read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Falls back to default settings when nothing can be loaded. A test that expects a default value
// therefore also has to check that the file exists.
Settings on_disk() { return Settings::reload().value_or(Settings{}); }

// Passing nullopt describes an application that does not report that detail, such as a bare tool
// without a bundle identifier.
sim::AppSpec app(std::int32_t pid, std::optional<std::string> bundle, std::optional<std::string> name,
                 std::optional<std::string> executable) {
    sim::AppSpec spec;
    spec.pid = pid;
    spec.bundle_identifier = std::move(bundle);
    spec.name = std::move(name);
    spec.executable = std::move(executable);
    return spec;
}

sim::Session::Options options(bool trusted, fs::path folder) {
    sim::Session::Options o;
    o.trusted = trusted;
    o.bundle_identifier = std::string(lurvin_prefs::BUNDLE_ID);
    // The app looks for lurvin-settings beside its own executable, so this path decides where the
    // settings program has to be.
    o.executable = (folder / "lurvin").string();
    return o;
}

// Member order matters here. The session's initializer calls bin(), which reads home, so home must
// be declared first; destruction runs the other way round, so the session is gone before statics
// and the temporary folder is removed last.
struct Fixture {
    explicit Fixture(bool trusted = true)
        : session(options(trusted, bin())) {
        // Created up front because a test drops leftover files here before the app starts.
        fs::create_directories(bin());
        session.add_app(app(kEditor, "com.example.editor", "Editor",
                            "/Applications/Editor.app/Contents/MacOS/Editor"));
        session.add_app(app(kMail, "com.example.mail", "Mail",
                            "/Applications/Mail.app/Contents/MacOS/Mail"));
        // Nobody is there to close an alert: each is answered as it opens.
        session.set_alert_answer([](const platform::Alert&) { return platform::alert_first_button; });
    }
    // The body runs before any member is destroyed: the app goes first, while the session and
    // statics it was started with still exist, and the stop flag is set before the session is torn
    // down.
    ~Fixture() {
        running.reset();
        statics.STOP_WATCH = true;
    }
    fs::path bin() const { return home.path() / "Lurvin.app" / "Contents" / "MacOS"; }
    // Only a path. Unless a test registers it with add_executable, a request for the settings
    // window ends in the "not found" alert.
    std::string settings_program() const { return (bin() / "lurvin-settings").string(); }

    // Hooks and saved settings must be in place before this call. Settling afterwards lets work
    // queued during start-up finish, so the caller sees a stable menu; false means that start
    // returned no running app.
    bool start(std::vector<std::string> args = {}) {
        running = app::start(session, statics, args, hooks);
        session.settle();
        return running != nullptr;
    }
    // Started with the mail application's rule "always English", and that application in front.
    bool start_in_always_english_mail() {
        Settings s;
        s.rules.push_back(*AppRule::parse("always_en|com.example.mail|Mail"));
        // save returns something that is true on failure, which is why tests assert it to be
        // false. The rule must be on disk before start, and a failed save skips the start
        // altogether.
        if (s.save() || !start()) return false;
        session.bring_to_front(kMail);
        session.settle();
        return true;
    }

    // ---- The menu as the user sees it.
    platform::StatusItem status() const { return session.status_items().at(0); }
    // Asks the session anew on each call, so a state kept from before a click does not change with
    // it. Without a status item, as after a refused start, at(0) throws.
    sim::StatusItemState shown() const { return session.status_item(status()); }
    // Searches depth first and returns the first item whose whole title matches. "VNI" therefore
    // finds the typing method inside its submenu and not the charset "VNI Windows".
    std::optional<platform::MenuItem> find(const std::string& title, platform::Menu menu = {}) const {
        // Id 0, the default argument, means the top-level menu. The recursive call is made only
        // for a submenu with a nonzero id; passing 0 there would start over at the top without
        // end.
        if (menu.id == 0) menu = shown().menu;
        for (const auto item : session.menu_items(menu)) {
            const auto state = session.menu_item(item);
            if (state.title == title) return item;
            if (state.submenu.id != 0) {
                if (auto inner = find(title, state.submenu)) return inner;
            }
        }
        return std::nullopt;
    }
    sim::MenuItemState item(const std::string& title) const {
        const auto found = find(title);
        // ASSERT_TRUE returns without a value and cannot be used in a function that returns one.
        // The failure is recorded here and the test goes on with an empty state.
        EXPECT_TRUE(found) << "no menu item " << title;
        return found ? session.menu_item(*found) : sim::MenuItemState{};
    }
    // Gives false when the title is not found or the session does not accept the click. Settling
    // lets the effects arrive before the caller checks them.
    bool click(const std::string& title) {
        const auto found = find(title);
        if (!found || !session.click(*found)) return false;
        session.settle();
        return true;
    }
    // Index of the picture shown: 0 V, 1 E, 2 warning.
    int icon() const {
        // Pictures are matched by their id against the three icons the running app holds, so the
        // result is -1 when no app is running or the image is none of them.
        const auto image = shown().image;
        for (int i = 0; i < 3; ++i) {
            if (APP.app && APP.app->menu.icons[i] && APP.app->menu.icons[i]->id == image.id) return i;
        }
        return -1;
    }
    // Comparing the whole list at once also catches an alert too many.
    std::vector<std::string> alert_messages() const {
        std::vector<std::string> out;
        for (const auto& a : session.alerts()) out.push_back(a.message);
        return out;
    }
    // Drops the process ids. Tests that must end a child or bring it to the front take the pairs
    // from the session instead.
    std::vector<sim::ChildState> children() const {
        std::vector<sim::ChildState> out;
        for (const auto& [pid, child] : session.children()) out.push_back(child);
        return out;
    }

    TempHome home;
    tap::Statics statics;  // outlives the session's threads
    sim::Session session;
    // Handed to start, so a test fills in its replacements before that call.
    Hooks hooks;
    std::unique_ptr<Running> running;
};

// ---- Start-up.

TEST(AppStart, ParsesOnlyTheFirstTypetestAndTheArgumentAfterIt) {
    struct Case {
        std::vector<std::string> args;
        TestRequest expected;
    };
    // The argument after the first --typetest is taken as it is, even if it looks like an option:
    // the fifth row yields "--typetest" as the name. Anything after it, like "more", is ignored.
    const Case cases[] = {
        {{}, {}},
        {{"--settings"}, {}},
        {{"--typetest"}, {true, std::nullopt}},
        {{"--typetest", "TextEdit", "more"}, {true, "TextEdit"}},
        {{"--typetest", "--typetest"}, {true, "--typetest"}},
        {{"x", "--typetest", "Notes"}, {true, "Notes"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_args(c.args), c.expected) << ::testing::PrintToString(c.args);
    }
}

TEST(AppStart, TakesTheLockBecomesAnAccessoryAndSchedulesItsTimers) {
    Fixture f;
    ASSERT_TRUE(f.start());
    EXPECT_EQ(read(f.home.settings_dir() / "lurvin.lock"), std::to_string(::getpid()));
    // Policy 1 is AppKit's accessory policy: no Dock icon, but the app can still own a menu bar
    // item and show windows.
    EXPECT_EQ(f.session.activation_policy(), 1);
    EXPECT_EQ(f.session.status_items().size(), 1u);
    EXPECT_NE(f.statics.TAP.load(), nullptr) << "trusted at start: the tap runs";
    EXPECT_TRUE(f.session.alerts().empty());
    // tick, permission reminder, first update check, other-input-method check
    EXPECT_EQ(f.session.timers_pending(), 4u);
}

// One timer fewer than the four of an ordinary start. Only the number is checked, so a timer added
// to start-up changes both tests.
TEST(AppStart, TestModeSkipsTheOtherInputMethodCheck) {
    Fixture f;
    ASSERT_TRUE(f.start({"--typetest"}));
    EXPECT_EQ(f.session.timers_pending(), 3u);
}

TEST(AppStart, SecondInstanceShowsOneAlertAndLeavesTheLockAlone) {
    Fixture f;
    // Kept for the whole test so that start meets a taken lock. Both attempts come from this one
    // process, so the lock has to conflict between two acquisitions and not merely between two
    // processes.
    auto held = lurvin_prefs::engine::acquire_lock();
    ASSERT_TRUE(held);
    const auto lock_file = f.home.settings_dir() / "lurvin.lock";
    {
        // Stands for the process id written by the holder. If start emptied or rewrote the file
        // before it had the lock, 777 would be gone at the end; the braces close the stream so the
        // text is on disk by then.
        std::ofstream(lock_file, std::ios::trunc) << "777";
    }
    EXPECT_FALSE(f.start());
    ASSERT_EQ(f.session.alerts().size(), 1u);
    EXPECT_EQ(f.session.alerts()[0].message, "Lurvin đang chạy rồi");
    EXPECT_EQ(f.session.alerts()[0].informative,
              "Xem biểu tượng V/E trên thanh menu, góc trên bên phải màn hình.");
    EXPECT_TRUE(f.session.status_items().empty());
    EXPECT_EQ(f.session.timers_pending(), 0u);
    EXPECT_EQ(read(lock_file), "777");
}

TEST(AppStart, ALockFileThatCannotBeOpenedIsReportedWithItsPath) {
    Fixture f;
    const auto lock_file = f.home.settings_dir() / "lurvin.lock";
    // A folder in place of the lock file makes opening it for writing fail with "is a directory",
    // which unlike missing permissions also holds for root.
    fs::create_directories(lock_file);
    EXPECT_FALSE(f.start());
    ASSERT_EQ(f.session.alerts().size(), 1u);
    EXPECT_EQ(f.session.alerts()[0].message, "Lurvin không mở được tệp khoá");
    EXPECT_EQ(f.session.alerts()[0].informative,
              lock_file.string() + ": " + std::make_error_code(std::errc::is_a_directory).message());
    EXPECT_TRUE(f.session.status_items().empty());
}

// The program itself, started as a process of its own with this home folder and the debug log
// on. Standard input is a pipe that `send` writes to and `finish` closes; the program ends at
// its end.
class Program {
public:
    explicit Program(const fs::path& home) {
        const std::string program = LURVIN_BINARY_DIR "/Lurvin.app/Contents/MacOS/lurvin";
        // These two settings replace whatever the test run inherited. HOME and LURVIN_ variables
        // are left out of the copy below, so no name occurs twice and the machine's own
        // configuration has no influence.
        std::vector<std::string> env{"HOME=" + home.string(), "LURVIN_DEBUG=1"};
        for (char** e = environ; *e; ++e) {
            const std::string_view v(*e);
            if (!v.starts_with("HOME=") && !v.starts_with("LURVIN_")) env.emplace_back(v);
        }
        // The pointers lead into the strings of env, so env must be complete by now; growing it
        // later could move the strings.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int in[2];
        // Close-on-exec keeps the write end out of the children. If the second program inherited
        // the first one's write end, closing it here would no longer give the first program its
        // end of input.
        if (::pipe2(in, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made by dup2 does not carry the close-on-exec flag, so the child keeps the pipe
        // as its standard input and nothing else of it.
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string arg0 = program;
        char* argv[] = {arg0.data(), nullptr};
        // posix_spawn reports an error through its return value, and the pid is unspecified then,
        // so it is set back to the value that means "not started".
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        // Only the write end is kept; closing it is what the program sees as the end of its input.
        input_ = in[1];
    }
    ~Program() {
        finish();
        // Still positive only when wait has not collected the process. That check keeps the signal
        // from hitting an unrelated process that got the same id, and the wait below leaves no
        // zombie.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }
    bool started() const { return pid_ > 0; }
    void send(std::string_view line) {
        std::string text(line);
        text += '\n';
        // A partial write counts as a failure too, since the program would get only part of the
        // line.
        EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // May be called repeatedly: after the first call the descriptor is -1, so the destructor
    // cannot close a number that has been reused meanwhile.
    void finish() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    // The exit status; -1 when it did not end normally.
    int wait() {
        // Blocks until the program ends, so finish has to come first or the program keeps waiting
        // for input. The id is cleared once collected, and a second call returns -1.
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, 0) != pid_) return -1;
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
};

TEST(AppStart, ASecondProcessLeavesTheRunningOnesLogAlone) {
    TempHome home;
    const auto log = home.path() / "Library" / "Logs" / "Lurvin" / "lurvin.log";
    const std::string start_line = " Lurvin 0.8.0 khởi động";
    Program first(home.path());
    ASSERT_TRUE(first.started());
    // Waits up to 600 times 50 ms, that is 30 seconds. The log may not exist at first, in which
    // case read returns an empty string.
    for (int i = 0; i < 600 && read(log).find(start_line) == std::string::npos; ++i) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_NE(read(log).find(start_line), std::string::npos) << "the first one never started";

    // Runs from start to end while the first program is still alive and holds the lock. Being
    // turned away still counts as a normal exit with status 0.
    Program second(home.path());
    ASSERT_TRUE(second.started());
    second.finish();
    EXPECT_EQ(second.wait(), 0) << "turned away by the lock";

    // Typed after the second program has gone, so the first has to write to the log once more.
    first.send("chaof");
    first.finish();
    EXPECT_EQ(first.wait(), 0);
    const auto text = read(log);
    // Had the second program emptied the log, the first would go on writing at its old position,
    // and the gap before it would read as zero bytes.
    EXPECT_EQ(text.find('\0'), std::string::npos) << "written after a hole";
    EXPECT_NE(text.find(start_line), std::string::npos) << text;
    EXPECT_NE(text.find(" down "), std::string::npos) << "the keys typed afterwards\n" << text;
}

TEST(AppStart, WithoutHomeTheLockCannotBeTakenAndTheProgramQuits) {
    // Built before HOME is removed, because its TempHome sets the variable; the destructor puts
    // the earlier value back afterwards.
    Fixture f;
    ::unsetenv("HOME");
    EXPECT_FALSE(f.start());
    // The text is the same as for a second instance: without a home folder the lock cannot be
    // taken, and that is reported in the same way.
    EXPECT_EQ(f.alert_messages(), std::vector<std::string>{"Lurvin đang chạy rồi"});
    EXPECT_TRUE(f.session.status_items().empty());
}

TEST(AppStart, RefusesToRunOffTheMainThread) {
    Fixture f;
    std::unique_ptr<Running> running;
    std::string error;
    // The join makes it certain that running and error are written before they are read. The
    // result goes into local variables, so the fixture has no app to tear down.
    std::thread([&] {
        running = app::start(f.session, f.statics, {}, {}, &error);
    }).join();
    EXPECT_EQ(running, nullptr);
    EXPECT_EQ(error, "Lurvin phải chạy trên luồng chính");
    EXPECT_TRUE(f.session.status_items().empty());
}

TEST(AppStart, RemovesLeftoversAndNotesSelectDelete) {
    Fixture f;
    // The third file is the counterexample: the clean-up may remove the two leftovers but not the
    // rest of the folder.
    for (const char* name : {"lurvin.exe.old", "lurvin-settings.exe.old", "keep.txt"}) {
        std::ofstream(f.bin() / name) << "x";
    }
    // Set in the simulated session and not in the real environment, so nothing leaks into later
    // tests.
    f.session.set_environment("LURVIN_SELECT_DELETE", "");
    ASSERT_TRUE(f.start());
    EXPECT_FALSE(fs::exists(f.bin() / "lurvin.exe.old"));
    EXPECT_FALSE(fs::exists(f.bin() / "lurvin-settings.exe.old"));
    EXPECT_TRUE(fs::exists(f.bin() / "keep.txt"));
    EXPECT_TRUE(f.statics.SELECT_DELETE.load()) << "present, even empty, means on";
}

TEST(AppStart, ReadsTheSettingsFileIntoTheTap) {
    Fixture f;
    Settings s;
    s.config.method = Method::Vni;
    s.enabled = false;
    ASSERT_FALSE(s.save());
    ASSERT_TRUE(f.start());
    // Guards the state shared with the tap. The lock is declared after the fixture and so is
    // released before the fixture is torn down, also when an assertion returns early.
    std::lock_guard lock(f.statics.tap_state_mutex);
    ASSERT_TRUE(f.statics.TAP_STATE);
    EXPECT_EQ(f.statics.TAP_STATE->settings.config.method, Method::Vni);
    EXPECT_FALSE(f.statics.TAP_STATE->settings.enabled);
}

TEST(AppStart, LogsTheStartAndEachApplicationSwitch) {
    Fixture f(/*trusted=*/false);
    f.session.set_environment("LURVIN_DEBUG", "");
    const auto logs = f.home.path() / "logs";
    fs::create_directories(logs);
    {
        // The process's log, for this test only.
        struct LogOn {
            explicit LogOn(std::unique_ptr<debug::Log> l) : log(std::move(l)) {
                debug::LOG.store(log.get());
            }
            // Runs before the log member is destroyed, so the global pointer is cleared while the
            // log still exists. The app outlives this scope and from then on finds no log.
            ~LogOn() { debug::LOG.store(nullptr); }
            std::unique_ptr<debug::Log> log;
        } on(debug::Log::open(f.session, logs.string()));
        ASSERT_TRUE(on.log);
        ASSERT_TRUE(f.start());
        ASSERT_EQ(f.session.input_source_select("com.apple.inputmethod.VietnameseSimpleTelex"), 0);
        f.session.settle();
        // Granted only after start, because the start line checked below must show both the
        // permission and the tap as false.
        f.session.set_trusted(true);
        f.session.bring_to_front(kMail);
        f.session.run_for(1s);
    }
    // Read after the block has closed the log. The app puts Library/Logs/Lurvin below the folder
    // it was given.
    const auto text = read(logs / "Library" / "Logs" / "Lurvin" / "lurvin.log");
    // Each text is looked for anywhere in the log, so what precedes it on its line and the order
    // of the lines are not checked.
    for (const char* line : {
             " Lurvin 0.8.0 khởi động, quyền Trợ năng: false, tap: false\n",
             " ứng dụng đang dùng: Some(\"Editor\")\n",
             " đổi ứng dụng (bỏ từ đang gõ)\n",
             " com.example.editor: tiếng Việt, AppOverrides { charset: None, send: Normal }\n",
             " nguồn nhập: Vietnamese Simple Telex (com.apple.inputmethod.VietnameseSimpleTelex), "
             "tạm ngừng\n",
         }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\nin:\n" << text;
    }
    EXPECT_TRUE(f.session.manual_accessibility_set(kMail))
        << "while logging, the application in front is asked to expose its text";
}

// ---- The menu.

TEST(AppMenu, HasEveryItemInOrderWithAutomaticEnablingOff) {
    Fixture f;
    ASSERT_TRUE(f.start());
    const auto menu = f.shown().menu;
    std::vector<std::string> titles;
    for (const auto item : f.session.menu_items(menu)) {
        const auto s = f.session.menu_item(item);
        titles.push_back(s.separator ? "-" : s.title);
    }
    // Other tests address items by their position in this list: 1 is the separator below the
    // permission item and 4 the quick-switch line. Moving an entry means changing those indexes as
    // well.
    const std::vector<std::string> expected{
        "Chưa gõ được: cấp quyền Trợ năng...", "-", "Tiếng Việt", "Tiếng Anh",
        "Chuyển nhanh: Control+Shift", "-", "Kiểu gõ", "Bảng mã", "-", "Cài đặt...",
        "Kiểm tra cập nhật...", "Góp ý...", "-", "Thoát Lurvin"};
    EXPECT_EQ(titles, expected);
    // With automatic enabling on, AppKit decides by itself which items are enabled and would
    // override the disabled quick-switch line.
    EXPECT_FALSE(f.session.menu_autoenables(menu));
    EXPECT_FALSE(f.session.menu_autoenables(f.item("Kiểu gõ").submenu));
    EXPECT_FALSE(f.session.menu_autoenables(f.item("Bảng mã").submenu));
    EXPECT_FALSE(f.item("Chuyển nhanh: Control+Shift").enabled);
    // The tag is how the shared charset action learns which entry was clicked, so the numbers have
    // to match the charsets it maps them to: 2 selects VNI Windows.
    EXPECT_EQ(f.item("Unicode").tag, 0);
    EXPECT_EQ(f.item("TCVN3 (ABC)").tag, 1);
    EXPECT_EQ(f.item("VNI Windows").tag, 2);
    EXPECT_EQ(f.item("Simple Telex").action, "simpleTelex:");
}

TEST(AppMenu, ShowsTheStateOfTyping) {
    Fixture f;
    Settings s;
    s.config.method = Method::Vni;
    s.config.charset = Charset::Tcvn3;
    ASSERT_FALSE(s.save());
    ASSERT_TRUE(f.start());
    EXPECT_EQ(f.icon(), 0);
    // The state is shown by the picture alone, so no text stands beside it in the menu bar.
    EXPECT_EQ(f.shown().title, "");
    EXPECT_EQ(f.shown().tooltip, "Lurvin: Tiếng Việt (VNI)");
    EXPECT_TRUE(f.item("Tiếng Việt").state);
    EXPECT_FALSE(f.item("Tiếng Anh").state);
    EXPECT_TRUE(f.item("VNI").state);
    EXPECT_FALSE(f.item("Telex").state);
    EXPECT_TRUE(f.item("TCVN3 (ABC)").state);
    EXPECT_FALSE(f.item("Unicode").state);
    EXPECT_TRUE(f.item("Chưa gõ được: cấp quyền Trợ năng...").hidden);
}

TEST(AppMenu, WithoutThePermissionShowsTheWarningWhateverTheState) {
    Fixture f(/*trusted=*/false);
    Settings s;
    // With typing off the icon would normally be 1. Getting 2 below shows that the missing
    // permission takes precedence.
    s.enabled = false;
    ASSERT_FALSE(s.save());
    ASSERT_TRUE(f.start());
    EXPECT_EQ(f.statics.TAP.load(), nullptr);
    EXPECT_EQ(f.icon(), 2);
    EXPECT_EQ(f.shown().tooltip, "Lurvin: cần cấp quyền Trợ năng");
    EXPECT_FALSE(f.item("Chưa gõ được: cấp quyền Trợ năng...").hidden);
    const auto items = f.session.menu_items(f.shown().menu);
    EXPECT_FALSE(f.session.menu_item(items.at(1)).hidden) << "the separator below it";
}

TEST(AppMenu, ClicksChangeTheSettingsAndTheFile) {
    struct Case {
        const char* item;
        // Applied twice, to the file and to the settings in memory, so a click that changes just
        // one of them fails.
        std::function<bool(const Settings&)> holds;
        const char* tooltip;
        int icon;
    };
    const Case cases[] = {
        {"Tiếng Anh", [](const Settings& s) { return !s.enabled; }, "Lurvin: Tiếng Anh", 1},
        {"Simple Telex", [](const Settings& s) { return s.config.method == Method::SimpleTelex; },
         "Lurvin: Tiếng Việt (Simple Telex)", 0},
        {"VNI Windows", [](const Settings& s) { return s.config.charset == Charset::Vni; },
         "Lurvin: Tiếng Việt (Telex)", 0},
        // Already chosen: the file is still written.
        {"Tiếng Việt", [](const Settings& s) { return s.enabled; }, "Lurvin: Tiếng Việt (Telex)", 0},
        {"Telex", [](const Settings& s) { return s.config.method == Method::Telex; },
         "Lurvin: Tiếng Việt (Telex)", 0},
    };
    // A new fixture for each row keeps the clicks from adding up: every row starts from the
    // default settings, so the tooltip after "VNI Windows" still says Telex.
    for (const auto& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.start());
        // Removed so that its return proves the click saved, even for rows that choose what was
        // already chosen.
        fs::remove(*Settings::path());
        ASSERT_TRUE(f.click(c.item)) << c.item;
        ASSERT_TRUE(fs::exists(*Settings::path())) << c.item << ": every action saves";
        EXPECT_TRUE(c.holds(on_disk())) << c.item;
        EXPECT_TRUE(c.holds(APP.app->settings)) << c.item;
        EXPECT_TRUE(f.item(c.item).state) << c.item;
        EXPECT_EQ(f.shown().tooltip, c.tooltip) << c.item;
        EXPECT_EQ(f.icon(), c.icon) << c.item;
    }
}

TEST(AppMenu, ACharsetActionWithoutAKnownTagDoesNothing) {
    Fixture f;
    ASSERT_TRUE(f.start());
    fs::remove(*Settings::path());
    // First no tag at all, then 7, which belongs to no charset. The missing file is the evidence
    // that neither did anything, since on_disk would give the defaults in any case.
    f.running->target().charset(platform::Sender{});
    f.running->target().charset(platform::Sender{7});
    EXPECT_FALSE(fs::exists(*Settings::path()));
    f.running->target().charset(platform::Sender{2});
    EXPECT_EQ(on_disk().config.charset, Charset::Vni);
}

TEST(AppMenu, NoToggleHotkeyNoQuickSwitchLine) {
    Fixture f;
    Settings s;
    s.hotkeys.toggle.reset();
    ASSERT_FALSE(s.save());
    ASSERT_TRUE(f.start());
    const auto items = f.session.menu_items(f.shown().menu);
    // Position 4 follows the permission item, its separator and the two languages. The line is
    // hidden and not removed, so the positions of the others hold.
    EXPECT_TRUE(f.session.menu_item(items.at(4)).hidden);
}

TEST(AppMenu, WithoutAButtonTheMenuStillWorks) {
    Fixture f;
    f.session.set_status_button_missing(true);
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(f.click("Tiếng Anh"));
    EXPECT_FALSE(on_disk().enabled);
    // The tooltip belongs to the button, so without one there is nowhere to show it, while the
    // click above still reached the file.
    EXPECT_EQ(f.shown().tooltip, "");
}

TEST(AppMenu, PauseForANonLatinSourceShowsInTheTooltipOnly) {
    Fixture f;
    ASSERT_TRUE(f.start());
    // English is chosen first so that the icon is 1 before the pause; the check below then shows
    // that pausing leaves the picture as it was.
    ASSERT_TRUE(f.click("Tiếng Anh"));
    ASSERT_EQ(f.session.input_source_select("com.apple.inputmethod.VietnameseSimpleTelex"), 0);
    f.session.settle();
    EXPECT_TRUE(f.statics.PAUSED.load());
    EXPECT_EQ(f.shown().tooltip, "Lurvin: tạm ngừng khi dùng Vietnamese Simple Telex");
    EXPECT_EQ(f.icon(), 1);
    ASSERT_EQ(f.session.input_source_select("com.apple.keylayout.US"), 0);
    f.session.settle();
    EXPECT_FALSE(f.statics.PAUSED.load());
    EXPECT_EQ(f.shown().tooltip, "Lurvin: Tiếng Anh");
}

TEST(AppMenu, QuitEndsTheRunLoop) {
    Fixture f;
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(f.click("Thoát Lurvin"));
    EXPECT_TRUE(f.session.terminated());
    EXPECT_TRUE(f.session.alerts().empty()) << "no question asked";
}

TEST(AppMenu, ACallWhileAnAlertOfTheAppIsOpenIsDropped) {
    Fixture f;
    ASSERT_TRUE(f.start());  // no settings program beside us: its alert opens inside the App
    bool asked = false;
    // This runs while the app is still inside its own alert, so the call to english re-enters it.
    // It must be dropped: enabled stays true, and the same command works once the alert is closed.
    f.session.set_alert_answer([&](const platform::Alert&) -> std::optional<std::int32_t> {
        asked = true;
        f.running->target().english({});
        return platform::alert_first_button;
    });
    ASSERT_TRUE(f.click("Cài đặt..."));
    EXPECT_TRUE(asked);
    EXPECT_TRUE(APP.app->settings.enabled);
    ASSERT_TRUE(f.click("Tiếng Anh"));
    EXPECT_FALSE(APP.app->settings.enabled) << "afterwards the App is free again";
}

// ---- Application switches.

TEST(AppSwitch, RemembersTheModePerApplicationAndSaves) {
    Fixture f;
    Settings s;
    s.remember_per_app = true;
    ASSERT_FALSE(s.save());
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(f.click("Tiếng Anh"));  // the editor, in front, is remembered in English
    f.session.bring_to_front(kMail);
    f.session.settle();
    // Rules are kept in the order in which the applications were met: the editor, in front at
    // start, comes first, and mail gets its rule on the first switch to it.
    auto rules = on_disk().rules;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].bundle_id, "com.example.editor");
    EXPECT_EQ(rules[0].mode, AppMode::En);
    EXPECT_EQ(rules[1].bundle_id, "com.example.mail");
    EXPECT_EQ(rules[1].name, "Mail");
    f.session.bring_to_front(kEditor);
    f.session.settle();
    // Coming back to the editor brings back the English remembered for it.
    EXPECT_FALSE(APP.app->settings.enabled);
    EXPECT_EQ(f.icon(), 1);
}

TEST(AppSwitch, AppliesTheRulesOverridesToTheTap) {
    Fixture f;
    Settings s;
    // The first field holds the mode and the overrides, separated by commas; the bundle identifier
    // and the display name follow after bars.
    s.rules.push_back(*AppRule::parse("vi,charset=tcvn3,send=keys|com.example.mail|Mail"));
    ASSERT_FALSE(s.save());
    ASSERT_TRUE(f.start());
    EXPECT_FALSE(f.statics.SEND_PER_KEY.load());
    f.session.bring_to_front(kMail);
    f.session.settle();
    EXPECT_TRUE(f.statics.SEND_PER_KEY.load());
    {
        // Held only for this look, so the mutex is free again before the next switch, which
        // updates the same state.
        std::lock_guard lock(f.statics.tap_state_mutex);
        EXPECT_EQ(f.statics.TAP_STATE->engine.config.charset, Charset::Tcvn3);
    }
    f.session.bring_to_front(kEditor);
    f.session.settle();
    EXPECT_FALSE(f.statics.SEND_PER_KEY.load());
    std::lock_guard lock(f.statics.tap_state_mutex);
    EXPECT_EQ(f.statics.TAP_STATE->engine.config.charset, Charset::Unicode);
}

TEST(AppSwitch, AnAlwaysEnglishApplicationTurnsTypingOffWhileInFront) {
    Fixture f;
    ASSERT_TRUE(f.start_in_always_english_mail());
    EXPECT_FALSE(APP.app->settings.enabled);
    EXPECT_EQ(f.icon(), 1);
    f.session.bring_to_front(kEditor);
    f.session.settle();
    EXPECT_TRUE(APP.app->settings.enabled);
    EXPECT_EQ(f.icon(), 0);
}

TEST(AppSwitch, TheFileKeepsTheUsersChoiceWhileAnAlwaysEnglishApplicationIsInFront) {
    // Quitting there, plain or after another setting was changed there: the next start, in
    // another application, types Vietnamese.
    for (const bool change_method : {false, true}) {
        // The text is carried over in memory because the first fixture deletes its home folder
        // when it ends.
        std::string file;
        {
            // This fixture must be gone before the second is built, since both set HOME and use
            // the same global app.
            Fixture f;
            ASSERT_TRUE(f.start_in_always_english_mail());
            if (change_method) {
                // The click saves while the application in front forces English. The file has to
                // receive the user's own choice, not the forced value.
                ASSERT_TRUE(f.click("VNI"));
            }
            f.session.run_for(2s);
            EXPECT_FALSE(APP.app->settings.enabled) << "the ticks keep the application English";
            EXPECT_EQ(f.icon(), 1);
            ASSERT_TRUE(f.click("Thoát Lurvin"));
            // Memory and file differ on purpose here: enabled is false in the running app, because
            // of the rule, and true on disk.
            EXPECT_TRUE(on_disk().enabled) << change_method;
            file = read(*Settings::path());
        }
        Fixture again;
        // An output stream does not create folders, so without this the settings would silently
        // not be written.
        fs::create_directories(again.home.settings_dir());
        std::ofstream(*Settings::path()) << file;
        ASSERT_TRUE(again.start());
        again.session.bring_to_front(kEditor);
        again.session.settle();
        EXPECT_TRUE(APP.app->settings.enabled) << change_method;
        EXPECT_EQ(again.icon(), 0);
        EXPECT_EQ(APP.app->settings.config.method, change_method ? Method::Vni : Method::Telex);
    }
}

TEST(AppSwitch, AChoiceMadeElsewhereWhileAnAlwaysEnglishApplicationIsInFrontHolds) {
    Fixture f;
    ASSERT_TRUE(f.start_in_always_english_mail());
    Settings s = on_disk();
    s.enabled = false;  // in the settings window
    ASSERT_FALSE(s.save());
    f.session.run_for(1s);
    f.session.bring_to_front(kEditor);
    f.session.settle();
    // Before mail came to the front typing was on. Leaving it must not bring that value back,
    // because the file was changed in the meantime.
    EXPECT_FALSE(APP.app->settings.enabled);
    EXPECT_FALSE(on_disk().enabled);
}

TEST(AppSwitch, AWordReadBeforeTheCaretStaysWithItsApplication) {
    // A click after "xin chao" in the editor, then the mail application comes to the front
    // without a click in it: before the word is read, while the editor answers slowly, or
    // after the word was read. The next key there starts a word of its own.
    struct Case {
        const char* when;
        std::chrono::milliseconds after_click;
    };
    // The read runs from 80 ms to 130 ms after the click, so 40, 100 and 200 ms put the switch
    // before, inside and after it.
    for (const auto& c : {Case{"before the read", 40ms}, Case{"during the read", 100ms},
                          Case{"after the read", 200ms}}) {
        Fixture f;
        auto editor = app(kEditor, "com.example.editor", "Editor",
                          "/Applications/Editor.app/Contents/MacOS/Editor");
        editor.slow_string_for_range = 50ms;  // read from 80 ms, answered at 130 ms
        // Registers the editor's process id again, now with the slow answer.
        f.session.add_app(editor);
        Settings s;
        s.reedit_word = true;
        ASSERT_FALSE(s.save());
        ASSERT_TRUE(f.start());
        f.session.set_field(kEditor, u"xin chao");
        f.session.set_field(kMail, u"hello");
        f.session.mouse_down();
        f.session.run_for(c.after_click);
        f.session.bring_to_front(kMail);
        // Long enough for a late answer from the editor to arrive in all three cases before the
        // key is typed.
        f.session.run_for(300ms);
        // In Telex an f puts the grave accent on the current word. Had "chao" been carried over,
        // this key would edit the mail text; as a word of its own it is just appended.
        f.session.type(u"f");
        EXPECT_EQ(f.session.field(kMail).text(), u"hellof") << c.when;
        EXPECT_EQ(f.session.field(kEditor).text(), u"xin chao") << c.when;
    }
}

TEST(AppSwitch, AKeyNeverEditsTheTextOfAnotherApplication) {
    // Never deletes what it did not type: a word typed in one application is not finished in
    // the next one, by a letter or by a Control tap, whether the main thread hears of the
    // switch before the key, only after the key has reached the tap (an application that came
    // to the front by itself), or at the same time.
    enum class Order { key_first, switch_first, together };
    constexpr std::int64_t kLeftCtrl = 59;
    Fixture f;
    Settings s;
    // Makes a lone Control tap act on the word being typed; otherwise the rounds with a tap would
    // prove nothing.
    s.config.ctrl_verbatim = true;
    ASSERT_FALSE(s.save());
    ASSERT_TRUE(f.start());
    f.session.set_field(kMail, u"hello");
    std::int32_t from = kEditor;
    std::int32_t to = kMail;
    // The remainder by 3 picks the order, and every three rounds the action changes: 0 to 2 type a
    // letter, 3 to 5 tap Control, 6 begins again. That gives six combinations, four times each;
    // repeating helps most with "together", where the outcome depends on thread timing.
    for (int round = 0; round < 24; ++round) {
        const auto order = static_cast<Order>(round % 3);
        const bool control_tap = round / 3 % 2 == 1;
        // The space ends whatever word the last round left behind. The word is left open to a tone
        // mark, so a j taken as part of it would change its vowel.
        f.session.type(u" vieet");
        const auto typed = f.session.field(from).text();
        const auto other = f.session.field(to).text();
        // Holding the main thread delays the news of the switch until after the key has reached
        // the tap. In the "together" rounds it is neither held nor settled, so the two race.
        f.session.hold_main(order == Order::key_first);
        f.session.bring_to_front(to);
        if (order == Order::switch_first) f.session.settle();
        if (control_tap) {
            f.session.modifier(kLeftCtrl, true);
            f.session.modifier(kLeftCtrl, false);
        } else {
            f.session.type(u"j");
        }
        f.session.hold_main(false);
        f.session.settle();
        // The letter has to arrive as a plain j at the end of the other text, and the Control tap
        // must add nothing. The text left behind is compared with what it was before the switch.
        EXPECT_EQ(f.session.field(to).text(), other + (control_tap ? u"" : u"j")) << round;
        EXPECT_EQ(f.session.field(from).text(), typed) << round;
        std::swap(from, to);
    }
}

TEST(AppSwitch, AnUnchangedSettingsFileNeverEndsTheWordBeingTyped) {
    // Never deletes what it did not type, and keeps what it did: with "remember per
    // application" off, the application that comes to the front has its rule follow the
    // current state, and the next tick must not take the file for a change made elsewhere.
    struct Case {
        std::u16string before_tick;
        std::u16string after_tick;
        std::u16string expected;
    };
    // The second part only gives the expected text if the word survived the tick: "vieet" then j
    // must still put the dot below the vowel typed earlier, and "u" then w must become one letter.
    for (const auto& c : {Case{u"vieet", u"j", u"việt"}, Case{u"u", u"w", u"ư"},
                          Case{u"retur", u"n,", u"return,"}}) {
        Fixture f;
        ASSERT_TRUE(f.start());
        ASSERT_TRUE(f.click("Tiếng Anh"));
        f.session.bring_to_front(kMail);  // its new rule: English
        f.session.settle();
        f.session.bring_to_front(kEditor);
        f.session.settle();
        ASSERT_TRUE(f.click("Tiếng Việt"));
        f.session.bring_to_front(kMail);  // its rule turns Vietnamese
        f.session.settle();
        f.session.type(c.before_tick);
        // One second lets a tick compare the file with the settings in memory in the middle of the
        // word.
        f.session.run_for(1s);
        f.session.type(c.after_tick);
        EXPECT_EQ(f.session.field(kMail).text(), c.expected);
        EXPECT_EQ(APP.app->settings.rules.at(1).mode, AppMode::Vi) << "the rule keeps its mode";
        // If the changed rule were kept in memory only, the tick would see a difference and take
        // it for an edit made elsewhere.
        EXPECT_EQ(on_disk(), APP.app->settings) << "the file holds the rules in force";
    }
}

TEST(AppSwitch, TheSettingsProgramGetsNoRuleAndKeepsTheOverrides) {
    Fixture f;
    Settings s;
    s.remember_per_app = true;
    s.rules.push_back(*AppRule::parse("vi,send=keys|com.example.mail|Mail"));
    ASSERT_FALSE(s.save());
    // Process 600 plays the settings window: it carries the app's own bundle identifier and runs
    // from the path beside the app.
    f.session.add_app(app(600, std::string(lurvin_prefs::BUNDLE_ID), "Lurvin",
                          f.settings_program()));
    ASSERT_TRUE(f.start());
    f.session.bring_to_front(kMail);
    f.session.settle();
    const auto rules_before = on_disk().rules;
    f.session.bring_to_front(600);
    f.session.settle();
    EXPECT_EQ(on_disk().rules, rules_before);
    // The settings window does not become the current application, so the overrides of mail, here
    // sending per key, stay in force while it is in front.
    EXPECT_EQ(APP.app->front.current_app, "com.example.mail");
    EXPECT_TRUE(f.statics.SEND_PER_KEY.load());
    {
        std::lock_guard lock(f.statics.tap_state_mutex);
        EXPECT_TRUE(f.statics.TAP_STATE->front_is_settings);
    }
    f.session.bring_to_front(kEditor);
    f.session.settle();
    std::lock_guard lock(f.statics.tap_state_mutex);
    EXPECT_FALSE(f.statics.TAP_STATE->front_is_settings);
}

TEST(AppSwitch, SettingsReadFromTheFileAtASwitchShowInTheMenu) {
    Fixture f;
    // The bundle identifier is a foreign one on purpose: this window is still recognised, by the
    // path of its executable.
    f.session.add_app(app(600, "x.settings", "Lurvin", f.settings_program()));
    ASSERT_TRUE(f.start());
    f.session.bring_to_front(600);
    f.session.settle();
    Settings s = on_disk();
    s.enabled = false;  // switched off in the settings window, then straight back
    ASSERT_FALSE(s.save());
    // No time passes between saving and this switch, so the switch itself has to read the file and
    // update the menu. Later ticks would find nothing new to report.
    f.session.bring_to_front(kEditor);
    f.session.settle();
    EXPECT_EQ(f.icon(), 1);
    f.session.run_for(2s);
    EXPECT_EQ(f.icon(), 1) << "and still after the next ticks";
    EXPECT_EQ(f.shown().tooltip, "Lurvin: Tiếng Anh");
}

TEST(AppSwitch, IdentifiesAnApplicationWithoutBundleByItsExecutable) {
    Fixture f;
    Settings s;
    s.remember_per_app = true;
    ASSERT_FALSE(s.save());
    f.session.add_app(app(700, std::nullopt, "Tool", "/usr/local/bin/tool"));
    f.session.add_app(app(701, std::nullopt, "Nothing", std::nullopt));
    f.session.add_app(app(702, std::string(lurvin_prefs::BUNDLE_ID), "Lurvin", "/x/lurvin"));
    ASSERT_TRUE(f.start());
    // 700 has no bundle identifier and goes by the last part of its path, "tool". 701 has neither
    // and 702 carries the app's own identifier, so neither gets a rule and "tool" remains the
    // current application.
    for (const auto pid : {700, 701, 702}) {
        f.session.bring_to_front(pid);
        f.session.settle();
    }
    const auto rules = on_disk().rules;
    // The first rule belongs to the editor, which was in front at start.
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[1].bundle_id, "tool");
    EXPECT_EQ(APP.app->front.current_app, "tool");
}

// ---- The one-second tick.

TEST(AppTick, AdoptsASettingsFileChangedOnDisk) {
    Fixture f;
    ASSERT_TRUE(f.start());
    Settings s = on_disk();
    s.config.method = Method::Vni;
    s.hotkeys.toggle.reset();
    ASSERT_FALSE(s.save());
    f.session.run_for(1s);
    EXPECT_EQ(APP.app->settings, s);
    EXPECT_TRUE(f.item("VNI").state);
    std::lock_guard lock(f.statics.tap_state_mutex);
    EXPECT_EQ(f.statics.TAP_STATE->settings.config.method, Method::Vni);
}

TEST(AppTick, LosingThePermissionRemovesTheTapOnTheSecondPoll) {
    Fixture f;
    // Answers "Để sau", so the guide does not go on to open the system settings.
    f.session.set_alert_answer([](const platform::Alert&) { return kSecondButton; });
    ASSERT_TRUE(f.start());
    f.session.run_for(1s);
    ASSERT_NE(f.statics.TAP.load(), nullptr);
    f.session.set_trusted(false);
    f.session.run_for(1s);
    EXPECT_NE(f.statics.TAP.load(), nullptr) << "one poll changes nothing";
    EXPECT_EQ(f.icon(), 0);
    f.session.run_for(1s);
    EXPECT_EQ(f.statics.TAP.load(), nullptr);
    EXPECT_EQ(f.icon(), 2);
    EXPECT_FALSE(f.item("Chưa gõ được: cấp quyền Trợ năng...").hidden);
    EXPECT_TRUE(f.session.alerts().empty());
    // The guide follows half a second after the tap is removed; right after the second poll there
    // was no alert yet.
    f.session.run_for(500ms);
    EXPECT_EQ(f.alert_messages(), std::vector<std::string>{kGuide});
}

TEST(AppTick, GrantingThePermissionStartsTheTapAndGreetsOnce) {
    Fixture f(/*trusted=*/false);
    f.session.set_alert_answer([](const platform::Alert&) { return kSecondButton; });
    ASSERT_TRUE(f.start());
    f.session.run_for(2s);
    ASSERT_EQ(f.statics.TAP.load(), nullptr);
    f.session.set_trusted(true);
    // A granted permission takes effect at the first poll, while a lost one needs two.
    f.session.run_for(1s);
    EXPECT_NE(f.statics.TAP.load(), nullptr);
    EXPECT_EQ(f.icon(), 0);
    const auto alerts = f.session.alerts();
    ASSERT_EQ(alerts.size(), 2u);  // the guide half a second after start, then the greeting
    EXPECT_EQ(alerts[1].message, "Lurvin đã gõ được tiếng Việt");
    EXPECT_EQ(alerts[1].informative,
              "Biểu tượng V trên thanh menu: đang gõ tiếng Việt; E: tiếng Anh. "
              "Bấm Control+Shift để chuyển qua lại.");
    f.session.run_for(3s);
    EXPECT_EQ(f.session.alerts().size(), 2u);
}

TEST(AppTick, TheGreetingOmitsTheHintWithoutAToggleHotkey) {
    Settings s;
    s.hotkeys.toggle.reset();
    EXPECT_EQ(greeting_text(s), "Biểu tượng V trên thanh menu: đang gõ tiếng Việt; E: tiếng Anh.");
}

// ---- The permission guide.

TEST(AppGuide, LaterBringsItBackAfterTenMinutes) {
    Fixture f(/*trusted=*/false);
    f.session.set_alert_answer([](const platform::Alert&) { return kSecondButton; });
    ASSERT_TRUE(f.start());
    // 400 ms and then 100 ms enclose the half second after which the guide appears.
    f.session.run_for(400ms);
    EXPECT_TRUE(f.session.alerts().empty());
    f.session.run_for(100ms);
    ASSERT_EQ(f.session.alerts().size(), 1u);
    const auto guide = f.session.alerts()[0];
    EXPECT_EQ(guide.message, kGuide);
    EXPECT_EQ(guide.buttons, (std::vector<std::string>{"Mở Cài đặt Trợ năng", "Để sau"}));
    EXPECT_NE(guide.informative.find("1. Bấm \u201CMở Cài đặt Trợ năng\u201D bên dưới.\n"),
              std::string::npos);
    EXPECT_NE(guide.informative.find("rồi thêm lại."), std::string::npos);
    EXPECT_GT(f.session.activations(), 0) << "the guide comes to the front";
    // The answer came at once, so the ten minutes count from the guide itself: 599 seconds bring
    // nothing, one more makes 600.
    f.session.run_for(599s);
    EXPECT_EQ(f.session.alerts().size(), 1u);
    f.session.run_for(1s);
    EXPECT_EQ(f.session.alerts().size(), 2u);
    EXPECT_EQ(f.session.trust_prompts(), 0);
}

TEST(AppGuide, OpeningTheSettingsPromptsAndStopsTheReminders) {
    Fixture f(/*trusted=*/false);
    // The session starts only programs it has been told about, so the system's open command has to
    // be registered.
    f.session.add_executable("/usr/bin/open");
    f.session.set_alert_answer([](const platform::Alert&) { return platform::alert_first_button; });
    ASSERT_TRUE(f.start());
    f.session.run_for(500ms);
    EXPECT_EQ(f.session.trust_prompts(), 1);
    const auto children = f.children();
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].path, "/usr/bin/open");
    EXPECT_EQ(children[0].args, std::vector<std::string>{
                                    "x-apple.systempreferences:com.apple.preference.security?"
                                    "Privacy_Accessibility"});
    // An hour is six times the reminder interval. The permission is still missing, so it is the
    // first button that stopped the reminders.
    f.session.run_for(3600s);
    EXPECT_EQ(f.session.alerts().size(), 1u);
}

TEST(AppGuide, TheMenuItemShowsItWithoutSchedulingAReminder) {
    Fixture f(/*trusted=*/false);
    f.session.set_alert_answer([](const platform::Alert&) { return kSecondButton; });
    ASSERT_TRUE(f.start());
    f.session.run_for(500ms);  // the first guide; "Để sau" brings it back in 600 s
    ASSERT_TRUE(f.click("Chưa gõ được: cấp quyền Trợ năng..."));
    EXPECT_EQ(f.session.alerts().size(), 2u);
    // The reminder of the first guide makes the third alert. Had the guide from the menu scheduled
    // one too, there would be four.
    f.session.run_for(600s);
    EXPECT_EQ(f.session.alerts().size(), 3u) << "only the first guide's reminder";
}

TEST(AppGuide, APendingReminderShowsNothingOnceTheTapRuns) {
    Fixture f;
    ASSERT_TRUE(f.start());
    // The reminder is set at start even with the permission granted; it fires within these two
    // seconds and finds the tap running.
    f.session.run_for(2s);
    EXPECT_TRUE(f.session.alerts().empty());
}

// ---- The settings program.

TEST(AppSettingsProgram, MenuRequestsStartItOnceWithTheirPage) {
    struct Case {
        const char* item;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"Cài đặt...", {}},
        {"Kiểm tra cập nhật...", {"--page", "update"}},
        {"Góp ý...", {"--page", "feedback"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.session.add_executable(f.settings_program());
        ASSERT_TRUE(f.start());
        ASSERT_TRUE(f.click(c.item));
        auto children = f.session.children();
        ASSERT_EQ(children.size(), 1u) << c.item;
        EXPECT_EQ(children[0].second.path, f.settings_program());
        EXPECT_EQ(children[0].second.args, c.args) << c.item;
        // It shows up as an application; a second request only brings it to the front.
        f.session.add_app(app(children[0].first, "x.settings", "Lurvin", f.settings_program()));
        // Asks for another page than most rows did, yet no second process appears: the open window
        // is only brought to the front.
        ASSERT_TRUE(f.click("Góp ý..."));
        EXPECT_EQ(f.session.children().size(), 1u) << c.item;
        EXPECT_EQ(f.session.frontmost_application()->pid, children[0].first);
        // Closed: the next request starts a new one.
        f.session.end_child(children[0].first);
        ASSERT_TRUE(f.click("Cài đặt..."));
        // Ended children stay in the session's list, so 2 means the closed one and one new one.
        EXPECT_EQ(f.session.children().size(), 2u) << c.item;
    }
}

TEST(AppSettingsProgram, ReopenAndTheHotkeyOpenTheWindow) {
    Fixture f;
    f.session.add_executable(f.settings_program());
    ASSERT_TRUE(f.start());
    f.session.reopen();
    f.session.settle();
    ASSERT_EQ(f.session.children().size(), 1u);
    // Returning false tells AppKit that the reopen has been dealt with and that it should not do
    // its own default handling.
    EXPECT_FALSE(f.running->target().should_handle_reopen(false));
    f.session.end_child(f.session.children()[0].first);
    // Actions from the tap arrive as numbers: 0 toggles typing, 1 moves to the next method and 2
    // opens the settings window.
    f.statics.POST_ACTION(2);
    EXPECT_EQ(f.session.children().size(), 2u);
}

TEST(AppSettingsProgram, MissingProgramIsReportedOnlyForRequestsOfTheUser) {
    Fixture f;
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(f.click("Cài đặt..."));
    ASSERT_EQ(f.session.alerts().size(), 1u);
    EXPECT_EQ(f.session.alerts()[0].message, "Không tìm thấy lurvin-settings");
    EXPECT_EQ(f.session.alerts()[0].informative,
              "File lurvin-settings phải nằm cạnh lurvin (trong Lurvin.app/Contents/MacOS).");
    // Passes the first update check at 30 seconds, which also needs the missing program but must
    // not raise an alert.
    f.session.run_for(31s);
    EXPECT_EQ(f.session.alerts().size(), 1u) << "the background check fails silently";
}

TEST(AppSettingsProgram, BackgroundChecksAfterThirtySecondsThenDaily) {
    Fixture f;
    f.session.add_executable(f.settings_program());
    ASSERT_TRUE(f.start());
    ASSERT_TRUE(f.click("Cài đặt..."));  // a window is open; checks are not tracked
    f.session.run_for(29s);
    EXPECT_EQ(f.session.children().size(), 1u);
    // Taken at 29 seconds, when the shorter start-up timers have fired already. One second later
    // the first check is replaced by the daily timer, so the count stays the same.
    const auto timers = f.session.timers_pending();
    f.session.run_for(1s);
    auto children = f.children();
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].args, std::vector<std::string>{"--check-update"});
    EXPECT_EQ(f.session.timers_pending(), timers) << "the one-shot gave way to the daily timer";
    // A waiter reaps it when it ends.
    f.session.end_child(f.session.children()[1].first);
    f.session.settle();
    EXPECT_TRUE(f.children()[1].collected);

    // Each daily firing reads the setting at that moment.
    Settings s = on_disk();
    s.auto_update = false;
    ASSERT_FALSE(s.save());
    // Lets a tick take over the changed file before the check is asked for.
    f.session.run_for(1s);
    // Calls the timer's action directly instead of letting a whole day pass.
    f.running->target().update_check({});
    EXPECT_EQ(f.session.children().size(), 2u) << "automatic updates off";
    s.auto_update = true;
    ASSERT_FALSE(s.save());
    f.session.run_for(1s);
    f.running->target().update_check({});
    EXPECT_EQ(f.session.children().size(), 3u);
}

// ---- Hotkey actions from the tap.

TEST(AppHotkey, ToggleInvertsWhatTheFileSays) {
    Fixture f;
    ASSERT_TRUE(f.start());
    Settings s = on_disk();
    s.enabled = false;  // changed in the settings window a moment ago
    ASSERT_FALSE(s.save());
    // No tick has run yet, so memory still says on while the file says off. Inverting the file
    // gives on; inverting memory would give off, and the checks below would fail.
    ASSERT_TRUE(APP.app->settings.enabled);
    f.statics.POST_ACTION(0);
    EXPECT_TRUE(APP.app->settings.enabled);
    EXPECT_TRUE(on_disk().enabled);
    f.statics.POST_ACTION(0);
    EXPECT_FALSE(on_disk().enabled);
    EXPECT_EQ(f.icon(), 1);
}

TEST(AppHotkey, OpeningTheSettingsBringsSettingsReadFromTheFileToTheTapAndMenu) {
    Fixture f;
    f.session.add_executable(f.settings_program());
    ASSERT_TRUE(f.start());
    Settings s = on_disk();
    s.config.method = Method::Vni;
    ASSERT_FALSE(s.save());
    f.statics.POST_ACTION(2);
    // If opening the window took the new file into memory without passing it on, these ticks would
    // find no difference and the menu and the tap would stay on the old method.
    f.session.run_for(2s);
    EXPECT_TRUE(f.item("VNI").state);
    std::lock_guard lock(f.statics.tap_state_mutex);
    EXPECT_EQ(f.statics.TAP_STATE->engine.config.method, Method::Vni);
}

TEST(AppHotkey, NextMethodGoesRoundAndOtherNumbersAreIgnored) {
    Fixture f;
    ASSERT_TRUE(f.start());
    // Starts from the default, Telex, so the third step closes the circle.
    const Method order[] = {Method::SimpleTelex, Method::Vni, Method::Telex};
    for (const auto expected : order) {
        f.statics.POST_ACTION(1);
        EXPECT_EQ(on_disk().config.method, expected);
    }
    fs::remove(*Settings::path());
    // 3 is past the last known action. The file was removed just before, so any save would show.
    f.statics.POST_ACTION(3);
    EXPECT_FALSE(fs::exists(*Settings::path()));
}

TEST(AppHotkey, TheTapsHotkeyReachesTheAppThroughTheMainQueue) {
    Fixture f;
    ASSERT_TRUE(f.start());
    // The double e gives ê and the j adds the dot below, which makes U+1EC7. The space ends the
    // word before the hotkey is pressed.
    f.session.type(u"vieetj ");
    EXPECT_EQ(f.session.field(kEditor).text(), u"vi\u1EC7t ");
    // Control+Shift, fired when released.
    f.session.modifier(59, true);
    f.session.modifier(56, true);
    f.session.modifier(56, false);
    f.session.modifier(59, false);
    // The tap only posts the action to the main queue, so the settings change once that queue has
    // run.
    f.session.settle();
    EXPECT_FALSE(APP.app->settings.enabled);
    EXPECT_FALSE(on_disk().enabled);
    EXPECT_EQ(f.icon(), 1);
    f.session.type(u"vieetj");
    EXPECT_EQ(f.session.field(kEditor).text(), u"vi\u1EC7t vieetj");
}

// ---- Other input methods.

TEST(AppOtherIme, WarnsThreeSecondsAfterStartAndCanBeSilenced) {
    for (const bool silence : {false, true}) {
        Fixture f;
        // Takes the place of the real look at running programs, so the result does not depend on
        // the machine.
        f.hooks.other_imes = [] { return std::vector<std::string>{"OtherIme", "Second"}; };
        f.session.set_alert_answer([&](const platform::Alert&) {
            return silence ? kSecondButton : platform::alert_first_button;
        });
        ASSERT_TRUE(f.start());
        f.session.run_for(2900ms);
        EXPECT_TRUE(f.session.alerts().empty());
        f.session.run_for(100ms);
        ASSERT_EQ(f.session.alerts().size(), 1u);
        const auto a = f.session.alerts()[0];
        EXPECT_EQ(a.message, "Đang có bộ gõ tiếng Việt khác chạy: OtherIme, Second");
        EXPECT_EQ(a.informative,
                  "Hai bộ gõ cùng thêm dấu thì chữ sẽ bị lặp dấu hoặc sai dấu. Hãy thoát bộ gõ "
                  "kia, hoặc chuyển nó sang gõ tiếng Anh, khi dùng Lurvin.");
        EXPECT_EQ(a.buttons, (std::vector<std::string>{"Đã hiểu", "Không nhắc lại"}));
        // Only the second button changes the stored setting; the first closes the warning and
        // leaves it on for the next start.
        EXPECT_EQ(on_disk().warn_other_ime, !silence);
        f.session.run_for(60s);
        EXPECT_EQ(f.session.alerts().size(), 1u) << "never repeated";
    }
}

TEST(AppOtherIme, NoWarningWhenTurnedOffOrNoneRuns) {
    for (const bool turned_off : {false, true}) {
        Fixture f;
        f.hooks.other_imes = [&] {
            return turned_off ? std::vector<std::string>{"OtherIme"} : std::vector<std::string>{};
        };
        Settings s;
        // The two rounds cover one reason each: another input method runs but the warning is off,
        // or the warning is on and none runs.
        s.warn_other_ime = !turned_off;
        ASSERT_FALSE(s.save());
        ASSERT_TRUE(f.start());
        // Goes past the three seconds after which the check takes place.
        f.session.run_for(4s);
        EXPECT_TRUE(f.session.alerts().empty());
    }
}

}  // namespace
}  // namespace lurvin_app::app
