#include "lurvin_prefs/fileio.hpp"

#include <sys/stat.h>

#include "temp_home.hpp"

using namespace lurvin_prefs::fileio;
using lurvin_prefs::testing::slurp;
using lurvin_prefs::testing::spit;
using lurvin_prefs::testing::FileSizeLimit;
using lurvin_prefs::testing::TempDir;

namespace {

size_t entries(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

TEST(WriteFileAtomic, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TempDir dir;
    const auto file = dir.path() / "a.ini";
    spit(file, "old content that is longer than the new one\n");
    ASSERT_FALSE(write_file_atomic(file, "new\n"));
    EXPECT_EQ(slurp(file), "new\n");
    EXPECT_EQ(entries(dir.path()), 1u) << "temporary file left behind";
    EXPECT_EQ(temp_path_for(file).filename().string(), "a.ini." + std::to_string(::getpid()) + ".tmp");
}

TEST(WriteFileAtomic, CreatesTheFileWithTheUsualPermissions) {
    TempDir dir;
    const auto file = dir.path() / "b.ini";
    const mode_t old = ::umask(022);
    const std::error_code error = write_file_atomic(file, "x");
    ::umask(old);
    ASSERT_FALSE(error) << error.message();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(WriteFileAtomic, WritesDirectlyWhenTheTemporaryFileCannotBeCreated) {
    TempDir dir;
    const auto file = dir.path() / "c.ini";
    spit(file, "old\n");
    std::filesystem::create_directory(temp_path_for(file));
    const std::error_code error = write_file_atomic(file, "new\n");
    EXPECT_FALSE(error) << error.message();
    EXPECT_EQ(slurp(file), "new\n");
    EXPECT_TRUE(std::filesystem::is_directory(temp_path_for(file)));
}

TEST(WriteFileAtomic, FailedWriteOfTheTemporaryFileKeepsTheOldFile) {
    TempDir dir;
    const auto file = dir.path() / "d.ini";
    const std::string old_text(1000, 'o');
    spit(file, old_text);

    std::error_code error;
    {
        FileSizeLimit limit(4096);
        error = write_file_atomic(file, std::string(100000, 'n'));
    }

    EXPECT_EQ(error, std::errc::file_too_large);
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
}
