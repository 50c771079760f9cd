// The program itself, run as a user runs it: from a script, with --typetest, and at a terminal.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string LURVIN = LURVIN_BINARY_DIR "/Lurvin.app/Contents/MacOS/lurvin";

// A home folder of its own: settings, lock and debug log apart from every other run.
struct Home {
    // mkdtemp overwrites the X characters in place, so it needs the writable buffer of a string,
    // not a literal.
    Home() {
        std::string pattern = (fs::temp_directory_path() / "lurvin-console-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    // A Terminal declared after its Home is destroyed first, so its program has ended before the
    // folder goes.
    ~Home() { fs::remove_all(path); }
    void settings(const std::string& text) const {
        const auto dir = path / "Library" / "Application Support" / "lurvin";
        fs::create_directories(dir);
        std::ofstream(dir / "settings.ini") << text;
    }
    fs::path path;
};

// A file that cannot be opened reads as empty text.
std::string read(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Ran {
    int status = -1;
    std::string out, err;
};

// Runs the program through the shell and returns once it has ended. args and env are pasted in
// unquoted, so the shell splits them into words; env takes NAME=value pairs. A run longer than 120
// seconds is stopped by timeout, which then reports status 124.
Ran run(const Home& home, const std::string& args, const std::string& input,
        const std::string& env = "") {
    const auto in = home.path / "stdin", out = home.path / "stdout", err = home.path / "stderr";
    std::ofstream(in) << input;
    const auto command = "env HOME='" + home.path.string() + "' " + env + " timeout 120 '" +
                         LURVIN + "' " + args + " <'" + in.string() + "' >'" + out.string() +
                         "' 2>'" + err.string() + "'";
    const int status = std::system(command.c_str());
    // system has waited for the command, so both output files are complete when they are read
    // here. A status of -1 means there was no normal exit.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err)};
}

std::string last_line(const std::string& text) {
    auto body = std::string_view(text);
    if (body.ends_with('\n')) body.remove_suffix(1);
    // Without a newline rfind gives npos, and npos + 1 wraps to 0, so the whole text is the last
    // line.
    return std::string(body.substr(body.rfind('\n') + 1));
}

// In Telex the f of "chaof" puts a grave accent on the a, and the second s of "tesst" takes back
// the accent of the first, leaving "test". A character that cannot be typed is dropped and
// reported, yet the status stays 0.
TEST(Program, LinesAreTypedEachWithReturn) {
    Home home;
    const auto ran = run(home, "", "xin chaof\ncacs banj\nVieetj Việt\ntesst.\n");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "xin chào\ncác bạn\nViệt Vit\ntest.\n") << "one line of the editor each";
    EXPECT_NE(ran.err.find("line 3"), std::string::npos) << ran.err;
    EXPECT_NE(ran.err.find("\"ệ\""), std::string::npos) << "the character left out is named: " << ran.err;
}

// Only the escape byte itself is dropped, so "[2J" is typed as ordinary text. The carriage return
// before the newline vanishes without a report, which the exact comparison of the error output
// checks.
TEST(Program, StrayBytesOfALineAreNamedNeverWritten) {
    Home home;
    const auto ran = run(home, "", "\xef\xbb\xbfxin\x1b[2J chaof\r\nab\xff\xc3 cd\n");
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_EQ(ran.out, "xin[2J chào\nab cd\n");
    EXPECT_EQ(ran.err,
              "lurvin: line 1: not on a US keyboard, not typed: U+FEFF, \\x1b\n"
              "lurvin: line 2: not UTF-8, not typed: \\xff, \\xc3\n");
}

// Zero rounds leave nothing to run, and a self-test without a single passed case must not look
// like a success.
TEST(Program, TheSelfTestPrintsItsVerdictsWhateverStandardInputDoes) {
    for (const char* input : {"", "xin chaof\n"}) {
        Home home;
        const auto ran = run(home, "--typetest", input, "LURVIN_TYPETEST_ROUNDS=0");
        EXPECT_NE(ran.status, 0) << "no case ran: " << ran.out << ran.err;
        EXPECT_EQ(last_line(ran.out), "0 passed, 0 failed") << ran.out;
        EXPECT_EQ(ran.out.find("xin"), std::string::npos) << "nothing is typed from the input";
    }
}

// Every set of the self-test, one round each, end to end through the tap, the engine and
// synthetic typing; each set under the settings it needs.
TEST(Program, TheWholeSelfTestPassesOnTheSessionsOwnClock) {
    struct Set {
        const char* cases;
        const char* settings;
        int passed;
    };
    const Set sets[] = {
        {"", "", 55},
        {"features", "ctrl_verbatim=true\n", 35},
        {"defaults", "", 40},
        {"english", "enabled=false\n", 10},
        {"context", "", 90},
        {"edit", "", 15},
        {"miss", "", 5},
        {"reedit", "reedit_word=true\n", 5},
        {"pause", "", 3},
        {"vni", "charset=vni\n", 55},
    };
    for (const auto& set : sets) {
        // A new home for each set keeps one set's settings from reaching the next.
        Home home;
        home.settings(set.settings);
        const auto ran = run(home, "--typetest", "",
                             std::string("LURVIN_TYPETEST_ROUNDS=1 LURVIN_TYPETEST_CASES=") + set.cases);
        EXPECT_EQ(ran.status, 0) << set.cases << ":\n" << ran.out << ran.err;
        EXPECT_EQ(last_line(ran.out), std::to_string(set.passed) + " passed, 0 failed")
            << set.cases << ":\n" << ran.out;
    }
}

// The same five cases pass under default settings in the test above, so the switched-off typing is
// what makes them fail here.
TEST(Program, AFailedSelfTestCaseEndsWithAnError) {
    Home home;
    home.settings("enabled=false\n");  // the missed-key cases need Vietnamese typing on
    const auto ran =
        run(home, "--typetest", "", "LURVIN_TYPETEST_CASES=miss LURVIN_TYPETEST_ROUNDS=1");
    EXPECT_NE(ran.status, 0) << ran.out;
    EXPECT_NE(ran.out.find("TEST SAI [lọt phím] cần \"nữa\""), std::string::npos) << ran.out;
    EXPECT_EQ(last_line(ran.out), "0 passed, 5 failed") << ran.out;
}

// The program at a terminal of its own; the screen is what its last frame drew.
class Terminal {
  public:
    explicit Terminal(const Home& home, winsize size = {30, 110, 0, 0}) {
        // forkpty returns twice: 0 in the child, whose standard streams are the new terminal, and
        // the child's pid here, where fd_ is the other end. The size is rows, then columns. If
        // exec fails, _exit leaves the child without running this process's destructors, which
        // would delete the home folder.
        pid_ = ::forkpty(&fd_, nullptr, nullptr, &size);
        if (pid_ == 0) {
            ::setenv("HOME", home.path.c_str(), 1);
            ::execl(LURVIN.c_str(), "lurvin", static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~Terminal() {
        // Once wait has reaped the child its pid may belong to another process, so it must not be
        // signalled.
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    bool started() const { return pid_ > 0; }
    // A failed ASSERT returns from this function only; the test is marked as failed but goes on.
    void type(std::string_view bytes) { ASSERT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    // Reads until the screen holds `text`; false after a while without it.
    bool shows(std::string_view text) {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            if (screen().find(text) != std::string::npos) return true;
            // Output has ended, so waiting longer is pointless; the check after the loop still
            // looks at what was read last.
            if (!pump()) break;
        }
        return screen().find(text) != std::string::npos;
    }
    std::string screen() const {
        // A frame starts where the cursor is sent home, so text that stood only in an earlier
        // frame is not found. Before the first such sequence everything read counts.
        const auto frame = raw_.substr(raw_.rfind("\x1b[H") == std::string::npos ? 0 : raw_.rfind("\x1b[H"));
        // Without the terminal's sequences: ESC [, parameters, one letter.
        std::string text;
        // For "\x1b[7mxin" the inner loop stops on the 7, the next step lands on the m, and the
        // outer loop moves on to the x.
        for (std::size_t i = 0; i < frame.size(); ++i) {
            if (frame[i] != '\x1b') {
                text += frame[i];
                continue;
            }
            while (i + 1 < frame.size() && !std::isalpha(static_cast<unsigned char>(frame[i + 1]))) ++i;
            ++i;
        }
        std::erase(text, '\r');
        return text;
    }
    const std::string& raw() const { return raw_; }
    // Reads to the end of output first, so the program cannot block on a full terminal buffer
    // while it is being waited for. There is no time limit, so send the key that ends the program
    // before calling this.
    int wait() {
        while (pump()) {}
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    // False means the output has ended or failed. A quiet 200 ms returns true, so that shows can
    // check its deadline and wait keeps going.
    bool pump() {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 200) < 0) return false;
        // A hang-up is read too, since bytes written before the program ended may still be there.
        if (!(p.revents & (POLLIN | POLLHUP))) return true;
        char buffer[4096];
        const auto n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) return false;
        raw_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int fd_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string raw_;
};

TEST(Program, DrivenKeyByKeyFromATerminal) {
    Home home;
    Terminal terminal(home);
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.shows("[V] Lurvin: Tiếng Việt (Telex)")) << terminal.screen();

    terminal.type("tieengs Vieetj");
    EXPECT_TRUE(terminal.shows("│ tiếng Việt\u258F")) << terminal.screen();
    terminal.type("\x1d^$\x1d");  // Control and Shift held, then let go: the toggle hotkey
    EXPECT_TRUE(terminal.shows("[E] Lurvin: Tiếng Anh")) << terminal.screen();
    terminal.type(" check");
    EXPECT_TRUE(terminal.shows("│ tiếng Việt check\u258F")) << terminal.screen();
    EXPECT_NE(terminal.screen().find("TextEditor (com.example.TextEditor)"), std::string::npos);

    terminal.type("\x03");
    EXPECT_EQ(terminal.wait(), 0);
    // Needs raw, because screen strips these sequences, and needs wait first, so that the last
    // bytes have been read.
    EXPECT_TRUE(std::string_view(terminal.raw()).ends_with("\x1b[?25h\x1b[?1049l"))
        << "the terminal is given back its screen and cursor";
}

TEST(Program, AtEightyByTwentyFourTheMenuAndASelectionFit) {
    Home home;
    Terminal terminal(home, {24, 80, 0, 0});
    ASSERT_TRUE(terminal.started());
    ASSERT_TRUE(terminal.shows("menu bar: [V]")) << terminal.screen();
    terminal.type("xin chaof");
    EXPECT_TRUE(terminal.shows("│ xin chào▏")) << terminal.screen();

    terminal.type("\x1dm");
    ASSERT_TRUE(terminal.shows("Menu (")) << terminal.screen();
    std::vector<std::string> lines;
    const auto screen = terminal.screen();
    // At the last line find gives npos, min cuts it to the size, and start moves past the end. A
    // final newline yields one more empty line, which counts as a row.
    for (std::size_t start = 0; start <= screen.size();) {
        const auto end = std::min(screen.find('\n', start), screen.size());
        lines.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_LE(lines.size(), 24u) << screen;
    EXPECT_TRUE(lines.front().starts_with("Lurvin on a simulated Mac")) << screen;
    for (const auto& line : lines) {
        // Counts the bytes that start a UTF-8 character, taking each character as one column: "xin
        // chào" is 9 bytes but 8 columns.
        const auto columns = std::count_if(line.begin(), line.end(), [](char c) {
            return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        });
        EXPECT_LE(columns, 80) << line;
    }

    terminal.type("\x1b");
    terminal.type("\x1d@a");  // Command+A
    EXPECT_TRUE(terminal.shows("selected: the next key replaces it")) << terminal.screen();
    EXPECT_NE(terminal.raw().find("\x1b[7mxin chào"), std::string::npos) << "in reverse video";
    terminal.type("\x03");
    EXPECT_EQ(terminal.wait(), 0);
}

TEST(Program, AtATerminalASecondInstanceIsToldAndEnds) {
    Home home;
    Terminal first(home);
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.shows("menu bar: [V]")) << first.screen();

    // Shares the first one's home and therefore its lock. The first is already on screen by now,
    // so it is clear which of the two must give way.
    Terminal second(home);
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(second.shows("Lurvin đang chạy rồi")) << "the alert of the lock: " << second.raw();
    EXPECT_EQ(second.wait(), 0) << "nobody can answer an alert before the screen is up";

    // The first instance must still be running and end normally after the second was turned away.
    first.type("\x03");
    EXPECT_EQ(first.wait(), 0);
}

}  // namespace
