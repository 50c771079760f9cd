// The change check of a shared file: what counts as a change, and that an unchanged file is
// not read again.
#include "lurvin_prefs/file_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>

#include "temp_home.hpp"

using lurvin_prefs::file_stamp::Cached;
using lurvin_prefs::testing::slurp;
using lurvin_prefs::testing::spit;
using lurvin_prefs::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// The file's modification time set to `when`, as an editor that keeps it, or a second write
// within the clock's step, would leave it.
void set_modified(const fs::path& file, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

timespec modified(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mtim;
}

struct Reader {
    Cached<std::string> cached;
    int reads = 0;
    std::string get(const fs::path& file) {
        return cached.get(file, [&](const fs::path& p) {
            ++reads;
            return slurp(p);
        });
    }
};

}  // namespace

TEST(CachedRead, AnUnchangedFileIsReadOnce) {
    TempDir dir;
    const auto file = dir.path() / "settings.ini";
    spit(file, "enabled = true\n");
    Reader reader;
    EXPECT_EQ(reader.get(file), "enabled = true\n");
    EXPECT_EQ(reader.get(file), "enabled = true\n");
    EXPECT_EQ(reader.reads, 1) << "an unchanged file was read again";
}

// Each change leaves the size as it was and the time within the same second.
TEST(CachedRead, AChangeOfTheSameSizeWithinTheSameSecondIsSeen) {
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
    } cases[] = {
        {"written in place, another nanosecond",
         [](const fs::path& file) {
             timespec when = modified(file);
             spit(file, "enabled = fals\n");
             when.tv_nsec = when.tv_nsec == 0 ? 1 : 0;
             set_modified(file, when);
         }},
        {"another file renamed over it, the same time",
         [](const fs::path& file) {
             const timespec when = modified(file);
             const fs::path fresh = file.parent_path() / "settings.ini.tmp";
             spit(fresh, "enabled = fals\n");
             set_modified(fresh, when);
             fs::rename(fresh, file);
         }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const auto file = dir.path() / "settings.ini";
        spit(file, "enabled = true\n");
        Reader reader;
        reader.get(file);
        c.change(file);
        EXPECT_EQ(reader.get(file), "enabled = fals\n") << c.name;
        EXPECT_EQ(reader.reads, 2) << c.name;
    }
}

TEST(CachedRead, AMissingFileIsAskedForEveryTimeUntilItComes) {
    TempDir dir;
    const auto file = dir.path() / "settings.ini";
    Reader reader;
    EXPECT_EQ(reader.get(file), "");
    EXPECT_EQ(reader.get(file), "");
    EXPECT_EQ(reader.reads, 2);
    spit(file, "enabled = true\n");
    EXPECT_EQ(reader.get(file), "enabled = true\n");
    fs::remove(file);
    EXPECT_EQ(reader.get(file), "") << "a removed file still gave its old content";
}
