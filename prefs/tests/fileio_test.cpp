/*
 * Runs the atomic save, the plain write and the whole-file read on real files in a fresh temporary
 * folder. A save has two ways to go: through a temporary file beside the target, or in place when
 * that file's name would be too long, and each way is also made to fail halfway. The size limit
 * behind those failures is set in a child process, so it does not reach the other tests. Several
 * tests then count the folder's entries, because a leftover file is a failure even when the
 * content is right.
 */
#include "lurvin_prefs/fileio.hpp"

#include <sys/stat.h>
#include <sys/wait.h>

#include "temp_home.hpp"

using namespace lurvin_prefs::fileio;
using lurvin_prefs::testing::slurp;
using lurvin_prefs::testing::spit;
using lurvin_prefs::testing::TempDir;

namespace {

// Counts names of every kind and does not descend into folders, so 1 after a save means the target
// alone.
size_t entries(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(WriteFileAtomic, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const auto file = dir.path() / "a.ini";
    // The old text is the longer one, so a save that wrote over it without cutting it would leave
    // its tail after "new".
    spit(file, "old content that is longer than the new one\n");
    // The save returns an error code, which is true on failure, so ASSERT_FALSE here means that it
    // worked.
    ASSERT_FALSE(write_file_atomic(file, "new\n"));
    EXPECT_EQ(slurp(file), "new\n");
    EXPECT_EQ(entries(dir.path()), 1u) << "temporary file left behind";
}

TEST(WriteFileAtomic, CreatesTheFileWithTheUsualPermissions) {
    TempDir dir;
    const auto file = dir.path() / "b.ini";
    // The mask is fixed so that the expected mode does not depend on who runs the test: 0666
    // without 022 is 0644. It belongs to the whole process, so it is put back before the first
    // assertion that could leave the test.
    const mode_t old = ::umask(022);
    const std::error_code error = write_file_atomic(file, "x");
    ::umask(old);
    ASSERT_FALSE(error) << error.message();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(WriteFileAtomic, WritesInPlaceWhenTheTemporaryFileCannotBeCreated) {
    TempDir dir;
    // The file's own name fits; with the temporary file's tail it is longer than a name may be.
    const auto file = dir.path() / std::string(240, 'c');
    // File names are usually limited to 255 bytes: 240 plus a tail such as ".1234.k3x9q0a7bz.tmp",
    // 20 more, makes 260.
    spit(file, "old\n");
    const std::error_code error = write_file_atomic(file, "new\n");
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(slurp(file), "new\n");
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WriteFileAtomic, FailedWriteInPlacePutsTheOldContentBack) {
    TempDir dir;
    const auto file = dir.path() / std::string(240, 'c');
    // 1000 bytes fit under the cap of 4096, so the old content can go back in, while the new
    // 100000 cannot be written in full.
    const std::string old_text(1000, 'o');
    spit(file, old_text);
    const auto fresh = dir.path() / std::string(240, 'f');

    // Past the size cap of the child, as on a full disk: the file is cut at the cap until the
    // old content goes back in.
    const int result = lurvin_prefs::testing::in_child_with_file_size_limit(4096, [&] {
        // Two cases in one child: a file with old content to restore, and a new one with none,
        // which has to be removed instead. The child hands back only a number, so both outcomes
        // are folded into it.
        const std::error_code replaced = write_file_atomic(file, std::string(100000, 'n'));
        const std::error_code created = write_file_atomic(fresh, std::string(100000, 'n'));
        return replaced == std::errc::file_too_large && created == std::errc::file_too_large ? 0 : 1;
    });

    EXPECT_EQ(result, 0) << "the failed writes were not reported as such";
    EXPECT_EQ(slurp(file), old_text) << "the file was left cut";
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "a cut new file was left";
    EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(WriteFileAtomic, RemovesTheTemporaryFilesOfWritersThatAreGone) {
    TempDir dir;
    const auto file = dir.path() / "g.ini";
    const pid_t gone = ::fork();
    // A child that has ended and been waited for yields a process id that no longer runs. _exit
    // skips the exit handlers and buffers copied from the test program.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string dead = std::to_string(gone);
    const std::string ours = std::to_string(::getpid());
    // A leftover goes only if its name is the target's own, a dot, the id of a process that is
    // gone, perhaps one more part, and ".tmp". The "g.ini.bad." row belongs to saves of another
    // file, and "x" before the id makes it no number.
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {"g.ini." + dead + ".tmp", true},
        {"g.ini." + dead + ".k3x9q0a7bz.tmp", true},
        {"g.ini." + ours + ".k3x9q0a7bz.tmp", false},  // perhaps another thread's save
        {"g.ini.1.k3x9q0a7bz.tmp", false},              // a writer that still runs
        {"g.ini.bad." + dead + ".k3x9q0a7bz.tmp", false},
        {"h.ini." + dead + ".tmp", false},
        {"g.ini.x" + dead + ".tmp", false},
        {"g.ini.tmp", false},
    };
    for (const auto& c : cases) spit(dir.path() / c.name, "left");
    ASSERT_FALSE(write_file_atomic(file, "new\n"));
    for (const auto& c : cases) EXPECT_EQ(std::filesystem::exists(dir.path() / c.name), !c.removed) << c.name;
}

// Here the name is short, so the cap strikes the temporary file while the target still holds its
// old content.
TEST(WriteFileAtomic, FailedWriteOfTheTemporaryFileKeepsTheOldFile) {
    TempDir dir;
    const auto file = dir.path() / "d.ini";
    const std::string old_text(1000, 'o');
    spit(file, old_text);

    const int result = lurvin_prefs::testing::in_child_with_file_size_limit(4096, [&] {
        return write_file_atomic(file, std::string(100000, 'n')) == std::errc::file_too_large ? 0 : 1;
    });

    EXPECT_EQ(result, 0) << "the failed write was not reported as such";
    EXPECT_EQ(slurp(file), old_text) << "the old file was cut";
    EXPECT_EQ(entries(dir.path()), 1u) << "temporary file left behind";
}

TEST(WriteFileAtomic, FailsWhenNeitherWayCanWrite) {
    TempDir dir;
    EXPECT_EQ(write_file_atomic(dir.path() / "missing" / "e.ini", "x"),
              std::errc::no_such_file_or_directory);
}

TEST(ReadFile, ReadsWholeFilesAndReportsWhyItCannot) {
    TempDir dir;
    const std::string big(100000, 'z');
    spit(dir.path() / "big", big);
    std::error_code error;
    EXPECT_EQ(read_file(dir.path() / "big", error), big);
    EXPECT_FALSE(error);

    EXPECT_EQ(read_file(dir.path() / "none", error), std::nullopt);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_file(dir.path(), error), std::nullopt);
    EXPECT_EQ(error, std::errc::is_a_directory);

    // Neither is read: a pipe without a writer would never end, nor would the device.
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(read_file(dir.path() / "fifo", error), std::nullopt);
    EXPECT_EQ(error, std::errc::invalid_argument);
    EXPECT_EQ(read_file("/dev/zero", error), std::nullopt);
    EXPECT_EQ(error, std::errc::invalid_argument);

    const auto too_big = dir.path() / "too-big";
    spit(too_big, "");
    // Growing the file this way sets its size without writing the data. The limit itself is still
    // allowed: one byte more is refused, exactly MAX_FILE_SIZE is read.
    std::filesystem::resize_file(too_big, MAX_FILE_SIZE + 1);
    EXPECT_EQ(read_file(too_big, error), std::nullopt);
    EXPECT_EQ(error, std::errc::file_too_large);
    std::filesystem::resize_file(too_big, MAX_FILE_SIZE);
    EXPECT_EQ(read_file(too_big, error)->size(), MAX_FILE_SIZE);
}

TEST(WriteFile, NeverWritesThroughALinkOrIntoAnythingButAFile) {
    TempDir dir;
    const auto victim = dir.path() / "victim";
    spit(victim, "mine");
    std::filesystem::create_symlink(victim, dir.path() / "link");
    // This is the error that open gives for a link when told not to follow it.
    EXPECT_EQ(write_file(dir.path() / "link", "x"), std::errc::too_many_symbolic_link_levels);
    EXPECT_EQ(slurp(victim), "mine");

    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    EXPECT_TRUE(write_file(dir.path() / "fifo", "x")) << "a pipe without a reader is no file";
}
