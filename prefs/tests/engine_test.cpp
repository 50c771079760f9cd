/*
 * Tests the lock that tells whether the engine is running, the path of the engine's executable,
 * and the removal of leftover executables. acquire_lock returns an object that holds the lock for
 * as long as it lives, and is_running probes the same file without creating it. The lock tests
 * therefore depend on scopes: a block ends, or reset is called, before the lock is expected to be
 * free.
 */
#include "lurvin_prefs/engine.hpp"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "lurvin_prefs/process.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace lurvin_prefs;
using engine::Status;
using lurvin_prefs::testing::slurp;
using lurvin_prefs::testing::spit;

namespace {

// Serves two test suites through the aliases Lock and Leftovers. dir_ has to stay before root_,
// which is initialised from it.
class TempFolder : public ::testing::Test {
protected:
    lurvin_prefs::testing::TempDir dir_;
    fs::path root_ = dir_.path();
};

// Whether a forked process can take the lock; the lock must hold across processes too.
bool other_process_takes_lock(const fs::path& folder) {
    const pid_t pid = ::fork();
    // The result travels in the exit code, 0 for a lock taken. _exit ends the child without
    // running the test program's exit handlers or flushing its copied output buffers a second
    // time.
    if (pid == 0) _exit(engine::imp::acquire_lock(folder) ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

using Lock = TempFolder;

TEST_F(Lock, SecondAcquireFailsWhileHeld) {
    const fs::path folder = root_ / "Library" / "Application Support" / "lurvin";
    auto first = engine::imp::acquire_lock(folder);
    ASSERT_TRUE(first) << "the missing folders are created";
    engine::LockFailure why;
    // The second try comes from the same process. A lock owned by the process, such as a POSIX
    // fcntl record lock, would not conflict with itself here.
    EXPECT_FALSE(engine::imp::acquire_lock(folder, &why));
    // held tells a lock taken by someone else from a file or folder that could not be used.
    EXPECT_TRUE(why.held) << why.error.message();
    EXPECT_EQ(why.path, folder / engine::imp::LOCK_FILE);
    EXPECT_FALSE(other_process_takes_lock(folder));
    EXPECT_EQ(engine::imp::is_running(folder), Status::Running);
}

TEST_F(Lock, HoldsOurIdAndIsFreeAgainAfterRelease) {
    const fs::path file = root_ / engine::imp::LOCK_FILE;
    // A longer id of an earlier holder must not survive as a tail after ours.
    spit(file, "123456789012");
    {
        auto lock = engine::imp::acquire_lock(root_);
        ASSERT_TRUE(lock) << "an id left in the file does not block the lock";
        // Without cutting the file short, id 4321 written over the old text would read
        // 432156789012.
        EXPECT_EQ(slurp(file), std::to_string(::getpid()));
    }
    EXPECT_EQ(engine::imp::is_running(root_), Status::NotRunning);
    EXPECT_TRUE(other_process_takes_lock(root_));
    EXPECT_TRUE(fs::exists(file)) << "the lock file is never deleted";
    EXPECT_TRUE(engine::imp::acquire_lock(root_));
}

// Both a missing folder and a missing file mean that nobody holds the lock. Probing must leave no
// trace, so the folder and the file are checked afterwards.
TEST_F(Lock, ProbeOfMissingFileSaysNotRunningAndCreatesNothing) {
    EXPECT_EQ(engine::imp::is_running(root_ / "new"), Status::NotRunning);
    EXPECT_FALSE(fs::exists(root_ / "new"));
    EXPECT_EQ(engine::imp::is_running(root_), Status::NotRunning);
    EXPECT_FALSE(fs::exists(root_ / engine::imp::LOCK_FILE));
}

TEST_F(Lock, UnusableFolderGivesUnknownAndNoLock) {
    const fs::path not_a_folder = root_ / "file";
    spit(not_a_folder, "x");
    // A file in the folder's place is an error other than "missing", so the answer is Unknown and
    // not NotRunning.
    EXPECT_EQ(engine::imp::is_running(not_a_folder), Status::Unknown);
    EXPECT_FALSE(engine::imp::acquire_lock(not_a_folder));
}

TEST_F(Lock, ChildStartedWhileHeldDoesNotKeepIt) {
    auto lock = engine::imp::acquire_lock(root_);
    ASSERT_TRUE(lock);
    // The child sleeps longer than the checks take, so it is still alive when the lock is released
    // below.
    const process::Spawned child = process::spawn("/bin/sleep", {"10"});
    ASSERT_TRUE(child.ok());

    // None of the child's descriptors may lead to the lock file.
    std::error_code ec;
    // Where there is no /proc, the error code leaves this loop empty and the checks after the
    // release carry the test.
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(child.pid) + "/fd", ec)) {
        std::error_code link_ec;
        EXPECT_NE(fs::read_symlink(fd.path(), link_ec).filename(), engine::imp::LOCK_FILE)
            << "child inherited the lock as " << fd.path();
    }

    // A lock tied to an open file lasts until the last inherited descriptor is closed, so a leaked
    // one would keep it held here.
    lock.reset();
    EXPECT_EQ(engine::imp::is_running(root_), Status::NotRunning);
    EXPECT_TRUE(engine::imp::acquire_lock(root_));

    ::kill(child.pid, SIGKILL);
    // Collects the killed child so that it does not stay behind as a zombie.
    process::wait(child.pid);
}

TEST(ExePath, IsLurvinBesideTheRunningExecutable) {
    EXPECT_EQ(engine::imp::exe_path(std::nullopt), std::nullopt);
    // A bare file name has no folder to look beside, so there is no answer.
    EXPECT_EQ(engine::imp::exe_path(fs::path("lurvin-settings")), std::nullopt);
    EXPECT_EQ(engine::imp::exe_path(fs::path("/A/Lurvin.app/Contents/MacOS/lurvin-settings")),
              fs::path("/A/Lurvin.app/Contents/MacOS/lurvin"));
    const auto exe = process::current_exe();
    ASSERT_TRUE(exe);
    EXPECT_EQ(engine::exe_path(), exe->parent_path() / "lurvin");
}

using Leftovers = TempFolder;

TEST_F(Leftovers, OnlyTheTwoOldExecutablesAreRemoved) {
    for (const char* name : {"lurvin.exe.old", "lurvin-settings.exe.old", "lurvin", "lurvin.old",
                             "lurvin-settings", "lurvin.exe"}) {
        spit(root_ / name, "x");
    }
    engine::imp::remove_old_executables(root_);
    EXPECT_FALSE(fs::exists(root_ / "lurvin.exe.old"));
    EXPECT_FALSE(fs::exists(root_ / "lurvin-settings.exe.old"));
    // Names that differ only slightly from the two removed ones must survive, among them the
    // programs themselves.
    for (const char* name : {"lurvin", "lurvin.old", "lurvin-settings", "lurvin.exe"}) {
        EXPECT_TRUE(fs::exists(root_ / name)) << name;
    }
    // Nothing to remove, or no folder at all: quietly nothing.
    engine::imp::remove_old_executables(root_);
    engine::imp::remove_old_executables(root_ / "missing");
}

TEST_F(Lock, LivesBesideTheSettingsFileUnderHome) {
    {
        const lurvin_prefs::testing::TempHome home;
        {
            auto lock = engine::acquire_lock();
            ASSERT_TRUE(lock);
            EXPECT_TRUE(fs::exists(home.settings_dir() / "lurvin.lock"));
            EXPECT_EQ(engine::is_running(), Status::Running);
        }
        EXPECT_EQ(engine::is_running(), Status::NotRunning);
        ::unsetenv("HOME");
        // Without a home there is no place for the lock file: taking the lock fails, and the probe
        // says Unknown because it has nothing to look at.
        EXPECT_FALSE(engine::acquire_lock());
        EXPECT_EQ(engine::is_running(), Status::Unknown);
    }
}
