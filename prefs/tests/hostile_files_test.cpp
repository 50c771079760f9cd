// Odd and hostile things where the programs keep their files: pipes, devices, sockets, links,
// a folder, a huge sparse file, a byte-order mark. Every read, save, lock and repair comes back
// at once with the outcome of its row, and nothing outside the folders is touched.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "lurvin_prefs/autostart.hpp"
#include "lurvin_prefs/engine.hpp"
#include "lurvin_prefs/settings.hpp"
#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace lurvin_prefs;
using lurvin_prefs::testing::slurp;
using lurvin_prefs::testing::spit;
using settings::Settings;

namespace {

// Valid settings text that differs from the defaults: reading it through a link shows up as
// enabled being false, and any write through a link shows up as changed text.
constexpr const char* VICTIM = "enabled=false\n";

// A fresh HOME with the three places, and a file of the user's beside them that must stay as
// it is.
struct Folders {
    // Must stay the first member: members are initialised in the order of declaration, and the
    // paths below are worked out from the HOME that this one sets up.
    lurvin_prefs::testing::TempHome home;
    fs::path settings = *Settings::path();
    fs::path lock = home.settings_dir() / engine::imp::LOCK_FILE;
    fs::path plist = *autostart::imp::plist_path();
    fs::path victim = home.path() / "victim";
    // Never created by the fixture. Links to it dangle, and a program that followed one while
    // creating a file would make it appear.
    fs::path nowhere = home.path() / "nowhere";

    Folders() {
        fs::create_directories(home.settings_dir());
        fs::create_directories(plist.parent_path());
        spit(victim, VICTIM);
    }
    void untouched_outside() const {
        EXPECT_EQ(slurp(victim), VICTIM) << "a file outside was written";
        // symlink_status looks at the name itself, so even a dangling link left there would count
        // as something made.
        EXPECT_FALSE(fs::exists(fs::symlink_status(nowhere))) << "a file was made outside";
    }
};

void fifo(const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << std::strerror(errno); }

// Takes the place of the link first and its target second, the reverse of create_symlink.
void link(const fs::path& at, const fs::path& to) { fs::create_symlink(to, at); }

// Binding is what makes the socket's entry in the folder. The entry stays after the close, so the
// programs meet a socket that nobody listens on.
void socket_at(const fs::path& at) {
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. The length must be strictly less than its size to leave
    // room for the ending zero that strcpy writes.
    ASSERT_LT(at.native().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, at.c_str());
    EXPECT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(s);
}

// The name a writer that used only its process id would have picked, planted as a link.
void planted_temporary_link(const fs::path& beside, const fs::path& to) {
    fs::path planted = beside;
    // Appends to the file name instead of adding a path component: for process 1234 the link is
    // the file's own name plus ".1234.tmp". The id is this process's, since the save under test
    // runs here too.
    planted += "." + std::to_string(::getpid()) + ".tmp";
    link(planted, to);
}

// 2^30 bytes, reached by resizing an empty file, so it takes next to no room on a disk that
// supports sparse files.
constexpr std::uintmax_t GIGABYTE = std::uintmax_t{1} << 30;

// Starts from the defaults, so a row names only the setting in which it differs.
Settings with(const std::function<void(Settings&)>& edit) {
    Settings s;
    edit(s);
    return s;
}

}  // namespace

TEST(HostileFiles, SettingsFile) {
    // The last column is what reload gives before anything is saved: nullopt where the file must
    // be refused, otherwise the settings it holds. A link to a regular file is followed for
    // reading, though a save must not write through it.
    const struct {
        const char* what;
        std::function<void(Folders&)> plant;
        std::optional<Settings> reads;
    } cases[] = {
        {"a pipe", [](Folders& f) { fifo(f.settings); }, std::nullopt},
        {"a link to a pipe", [](Folders& f) { fifo(f.home.path() / "pipe"); link(f.settings, f.home.path() / "pipe"); },
         std::nullopt},
        {"a link to a device", [](Folders& f) { link(f.settings, "/dev/zero"); }, std::nullopt},
        {"a socket", [](Folders& f) { socket_at(f.settings); }, std::nullopt},
        {"a link to a folder", [](Folders& f) { link(f.settings, f.home.path()); }, std::nullopt},
        {"a sparse file of a gigabyte", [](Folders& f) { spit(f.settings, ""); fs::resize_file(f.settings, GIGABYTE); },
         std::nullopt},
        {"a byte-order mark before the first key",
         [](Folders& f) { spit(f.settings, "\xEF\xBB\xBFsettings_version=3\nauto_restore=false\n"); },
         with([](Settings& s) { s.config.auto_restore = false; })},
        {"a link to a file of the user's", [](Folders& f) { link(f.settings, f.victim); },
         with([](Settings& s) { s.enabled = false; })},
        {"a link planted under the temporary file's name",
         [](Folders& f) {
             // The settings file itself is in order here, so only the temporary name is a trap.
             spit(f.settings, Settings{}.to_text());
             planted_temporary_link(f.settings, f.victim);
         },
         Settings{}},
    };
    for (const auto& c : cases) {
        // Each row gets a new home, so nothing planted or saved by one row can change the outcome
        // of the next.
        Folders f;
        c.plant(f);
        EXPECT_EQ(Settings::reload(), c.reads) << c.what;

        // No row plants this setting, so the reload below cannot match by way of what was there
        // before.
        const Settings saved = with([](Settings& s) { s.config.method = lurvin_core::config::Method::Vni; });
        const std::error_code error = saved.save();
        EXPECT_FALSE(error) << c.what << ": " << error.message();
        EXPECT_EQ(Settings::reload(), saved) << c.what;
        // Reading back the right settings is not enough, as a write through the link would pass
        // that too. The name itself must now be a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.settings))) << c.what << ": saved through a link";
        f.untouched_outside();
    }
}

TEST(HostileFiles, TooLargeSettingsFileIsKeptBesideWithoutACopy) {
    Folders f;
    spit(f.settings, "");
    fs::resize_file(f.settings, GIGABYTE);
    // The inode number identifies the file whatever its name: a rename or a second hard link keeps
    // it, a copy would get a new one.
    struct stat before {};
    ASSERT_EQ(::stat(f.settings.c_str(), &before), 0);

    ASSERT_FALSE(Settings{}.save());
    fs::path bad = f.settings;
    // Added after the whole name, extension included, not in place of the extension.
    bad += ".bad";
    struct stat kept {};
    ASSERT_EQ(::stat(bad.c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino) << "the file itself is kept under the second name";
    EXPECT_EQ(kept.st_size, static_cast<off_t>(GIGABYTE));
    EXPECT_EQ(Settings::reload(), Settings{});
}

TEST(HostileFiles, LockFile) {
    // The link rows expect the same error whatever the target is, even /dev/null, which could be
    // opened without trouble: the link itself is refused.
    const struct {
        const char* what;
        std::function<void(Folders&)> plant;
        std::errc error;
    } cases[] = {
        {"a link to a file of the user's", [](Folders& f) { link(f.lock, f.victim); },
         std::errc::too_many_symbolic_link_levels},
        {"a link to nowhere", [](Folders& f) { link(f.lock, f.nowhere); },
         std::errc::too_many_symbolic_link_levels},
        {"a link to a device", [](Folders& f) { link(f.lock, "/dev/null"); },
         std::errc::too_many_symbolic_link_levels},
        {"a folder", [](Folders& f) { fs::create_directory(f.lock); }, std::errc::is_a_directory},
        {"a pipe", [](Folders& f) { fifo(f.lock); }, std::errc::invalid_argument},
    };
    for (const auto& c : cases) {
        Folders f;
        c.plant(f);
        // Noted without following links, so that the end of the row can tell whether the planted
        // thing was replaced by a lock file.
        const auto kind = fs::symlink_status(f.lock).type();
        engine::LockFailure why;
        EXPECT_FALSE(engine::acquire_lock(&why)) << c.what;
        // A lock that cannot be opened says nothing about another instance. It must therefore not
        // be reported as held, and the status is Unknown, not a claim that nothing runs.
        EXPECT_FALSE(why.held) << c.what << ": reported as running already";
        EXPECT_EQ(why.path, f.lock) << c.what;
        EXPECT_EQ(why.error, c.error) << c.what << ": " << why.error.message();
        EXPECT_EQ(engine::is_running(), engine::Status::Unknown) << c.what;
        EXPECT_EQ(fs::symlink_status(f.lock).type(), kind) << c.what;
        f.untouched_outside();
    }
}

TEST(HostileFiles, LaunchAgentList) {
    // Repair rewrites only a list that it can read and that names a program which is gone. In the
    // other rows there is no list to judge, so what was planted stays as it is.
    const struct {
        const char* what;
        std::function<void(Folders&)> plant;
        bool rewritten;
    } cases[] = {
        {"a pipe", [](Folders& f) { fifo(f.plist); }, false},
        {"a link to a device", [](Folders& f) { link(f.plist, "/dev/zero"); }, false},
        {"a link to nowhere", [](Folders& f) { link(f.plist, f.nowhere); }, false},
        {"a link to a list elsewhere naming a program that is gone",
         [](Folders& f) {
             spit(f.home.path() / "elsewhere.plist", autostart::imp::plist_text("/gone/lurvin"));
             link(f.plist, f.home.path() / "elsewhere.plist");
         },
         true},
        {"a link planted under the temporary file's name",
         [](Folders& f) {
             spit(f.plist, autostart::imp::plist_text("/gone/lurvin"));
             planted_temporary_link(f.plist, f.victim);
         },
         true},
    };
    for (const auto& c : cases) {
        Folders f;
        const fs::path current = f.home.path() / "Lurvin.app" / "Contents" / "MacOS" / "lurvin";
        // The program that the repaired list has to name must exist, unlike /gone/lurvin in the
        // old lists.
        spit(current, "#!");
        c.plant(f);
        const auto kind = fs::symlink_status(f.plist).type();
        autostart::imp::repair(f.plist, current);
        if (c.rewritten) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.plist))) << c.what;
            EXPECT_EQ(slurp(f.plist), autostart::imp::plist_text(current)) << c.what;
        } else {
            EXPECT_EQ(fs::symlink_status(f.plist).type(), kind) << c.what;
        }
        f.untouched_outside();
        // Only one row makes this file. Its list was read through the link, but the new one must
        // take the link's place and leave this text alone.
        if (fs::exists(f.home.path() / "elsewhere.plist")) {
            EXPECT_EQ(slurp(f.home.path() / "elsewhere.plist"), autostart::imp::plist_text("/gone/lurvin"));
        }
    }

    // The switch replaces a link in the list's place and writes nothing where it points.
    Folders f;
    link(f.plist, f.nowhere);
    // The victim serves as the program path here, so the check after it also shows that the
    // program's file is not written.
    EXPECT_TRUE(autostart::imp::set_enabled(true, f.plist, f.victim));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.plist)));
    f.untouched_outside();
}

TEST(HostileFiles, HomeThatIsNotAnAbsolutePathHoldsNoFiles) {
    // A relative HOME would put every file under the folder the program was started in.
    const lurvin_prefs::testing::TempHome start;
    const fs::path was = fs::current_path();
    // The working folder is moved to an empty one, where a file made from a relative path would
    // show up. It is shared by the whole process, so the old one is kept and put back before the
    // temporary folder goes.
    fs::current_path(start.path());
    // The tilde counts as relative too: the shell expands it, file calls take it as an ordinary
    // folder name.
    for (const char* home : {"", "relhome", "./relhome", "~/relhome", "relhome/x"}) {
        ::setenv("HOME", home, 1);
        EXPECT_EQ(settings::home_folder(), std::nullopt) << home;
        EXPECT_EQ(Settings::path(), std::nullopt) << home;
        EXPECT_EQ(Settings::reload(), std::nullopt) << home;
        EXPECT_EQ(Settings{}.save(), std::errc::no_such_file_or_directory) << home;
        EXPECT_FALSE(engine::acquire_lock()) << home;
        EXPECT_EQ(engine::is_running(), engine::Status::Unknown) << home;
        EXPECT_EQ(autostart::imp::plist_path(), std::nullopt) << home;
        EXPECT_FALSE(autostart::set_enabled(true)) << home;
        // Returns nothing to check. Only the empty folder at the end shows that it wrote no list.
        autostart::repair();
    }
    fs::current_path(was);
    EXPECT_TRUE(fs::is_empty(start.path())) << "a file was made under the working folder";
}
