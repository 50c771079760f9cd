#include "lurvin_prefs/process.hpp"

#include <sys/wait.h>
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "temp_home.hpp"

using namespace lurvin_prefs::process;

namespace {

// Far longer than any of these scripts takes, even on a busy machine.
constexpr std::chrono::seconds ENOUGH{20};

Output sh(const std::string& script, Stderr err = Stderr::Null) {
    auto out = run("/bin/sh", {"-c", script}, ENOUGH, err);
    EXPECT_TRUE(out.has_value()) << "could not run: " << script;
    return out.value_or(Output{});
}

}  // namespace

TEST(Process, RunCapturesOutputAndExitStatus) {
    const Output out = sh("printf 'a\\nb'; exit 3");
    EXPECT_EQ(out.out, "a\nb");
    ASSERT_TRUE(WIFEXITED(out.status));
    EXPECT_EQ(WEXITSTATUS(out.status), 3);
}

TEST(Process, ArgumentsReachTheProgramWithoutAShell) {
    const auto out = run("/bin/echo", {"$HOME", "a  b", ";", "`id`", "*"}, ENOUGH);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->out, "$HOME a  b ; `id` *\n");
}

TEST(Process, OutputPastTheCapIsDrainedAndDropped) {
    // Several megabytes: a wait before reading would block the child on its full pipe forever,
    // and keeping it all would let a runaway child fill our memory.
    const Output out = sh("head -c 4000000 /dev/zero; echo end >&2");
    EXPECT_EQ(out.out, std::string(OUTPUT_CAP, '\0'));
    EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0) << "the child was not let finish";
}

TEST(Process, AChildThatHangsIsKilledAndReapedAtTheDeadline) {
    lurvin_prefs::testing::TempDir dir;
    const std::string pid_file = (dir.path() / "pid").string();
    // Each leaves behind the process whose id it writes down: the child itself, which must
    // be killed and reaped, or an orphan in its process group, which must be killed.
    const struct {
        const char* what;
        std::string script;
        bool child;
    } cases[] = {
        {"sleeps", "echo $$ > " + pid_file + "; exec sleep 60", true},
        {"closes its output, then sleeps", "echo $$ > " + pid_file + "; exec >&-; exec sleep 60", true},
        {"ends, leaving a child that holds its output", "sleep 60 & echo $! > " + pid_file + "; exit 0",
         false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(pid_file);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_FALSE(run("/bin/sh", {"-c", c.script}, std::chrono::milliseconds(300)).has_value()) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.what;

        std::string pid = lurvin_prefs::testing::slurp(pid_file);
        pid = pid.substr(0, pid.find('\n'));
        ASSERT_FALSE(pid.empty()) << c.what;
        // A reaped process loses its /proc entry; a killed orphan waits as a zombie ('Z') for
        // whoever adopted it.
        const auto stat = std::filesystem::path("/proc") / pid / "stat";
        const auto gone = [&] {
            const std::string text = lurvin_prefs::testing::slurp(stat);
            return text.empty() || (!c.child && text.find(") Z ") != std::string::npos);
        };
        for (int i = 0; i < 300 && !gone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(gone()) << c.what << ": process " << pid << " left running or unreaped";
    }
}

TEST(Process, ChildGetsNullInputAndNullErrorWhenAsked) {
    EXPECT_EQ(sh("readlink /proc/$$/fd/0; readlink /proc/$$/fd/2").out, "/dev/null\n/dev/null\n");
    EXPECT_EQ(sh("echo noise >&2; echo out").out, "out\n");
}

TEST(Process, ChildDoesNotInheritThePipesReadEnd) {
    // The output pipe must reach the child once, as its standard output; a leaked read end
    // would show up as a second descriptor on the same pipe.
    const Output out = sh("p=$(readlink /proc/$$/fd/1); "
                          "for f in /proc/$$/fd/*; do readlink \"$f\"; done | grep -c -F \"$p\"");
    EXPECT_EQ(out.out, "1\n");
}

TEST(Process, MissingProgramIsReportedNotRun) {
    const Spawned s = spawn("/nonexistent/lurvin-nothing", {});
    EXPECT_FALSE(s.ok());
    EXPECT_EQ(s.error, ENOENT);
    EXPECT_FALSE(error_text(s.error).empty());
    EXPECT_FALSE(run("/nonexistent/lurvin-nothing", {}, ENOUGH).has_value());
}

TEST(Process, TryWaitSeesRunningThenEndedChild) {
    const Spawned s = spawn("/bin/sleep", {"10"});
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(try_wait(s.pid), WaitState::Running);
    ::kill(s.pid, SIGKILL);
    const auto status = wait(s.pid);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    // Collected already: nothing left to wait for.
    EXPECT_EQ(try_wait(s.pid), WaitState::Failed);
    EXPECT_FALSE(wait(s.pid).has_value());
}

TEST(Process, DetachedChildIsReaped) {
    const Spawned s = spawn_detached("/bin/true", {});
    ASSERT_TRUE(s.ok());
    // A zombie keeps its /proc entry; a reaped child loses it.
    const auto proc = std::filesystem::path("/proc") / std::to_string(s.pid);
    for (int i = 0; i < 300 && std::filesystem::exists(proc); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(std::filesystem::exists(proc)) << "child " << s.pid << " left unreaped";
}

TEST(Process, CurrentExeIsThisTestProgram) {
    const auto exe = current_exe();
    ASSERT_TRUE(exe);
    EXPECT_TRUE(exe->is_absolute());
    EXPECT_EQ(exe->filename(), "lurvin_prefs_tests");
}
