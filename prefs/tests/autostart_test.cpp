/*
 * Tests the launch agent list that starts the program at login: its text, the reading back of the
 * program path, its repair, and switching it on and off. Most tests pass the list path and program
 * path in explicitly and work in a temporary folder. Only the last one goes through HOME, which it
 * points at a temporary home first. Expected files are built with plist_text, whose exact bytes
 * the first test pins down, so the later comparisons rest on that one.
 */
#include "lurvin_prefs/autostart.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "temp_home.hpp"

namespace fs = std::filesystem;
using namespace lurvin_prefs::autostart;
using lurvin_prefs::testing::slurp;
using lurvin_prefs::testing::spit;

namespace {

// Gives each test its own folder and a list path inside it. The Library/LaunchAgents folders are
// not created here, so a test that writes the list also shows whether missing folders are made.
class Plist : public ::testing::Test {
protected:
    // A program file that exists.
    fs::path program(const std::string& name) {
        const fs::path p = root_ / name;
        spit(p, "#!");
        return p;
    }

    // The order of these members matters: root_ is initialised from dir_, and plist_ from root_.
    lurvin_prefs::testing::TempDir dir_;
    fs::path root_ = dir_.path();
    fs::path plist_ = root_ / "Library" / "LaunchAgents" / "agent.plist";
};

}  // namespace

TEST(PlistText, IsTheLaunchAgentListByteForByte) {
    EXPECT_EQ(imp::plist_text("/Apps/A&B <x>/Lurvin.app/Contents/MacOS/lurvin"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
              "<plist version=\"1.0\">\n"
              "<dict>\n"
              "  <key>Label</key>\n"
              "  <string>io.github.lurvin.inputmethod</string>\n"
              "  <key>ProgramArguments</key>\n"
              "  <array>\n"
              "    <string>/Apps/A&amp;B &lt;x&gt;/Lurvin.app/Contents/MacOS/lurvin</string>\n"
              "  </array>\n"
              "  <key>RunAtLoad</key>\n"
              "  <true/>\n"
              "  <key>LimitLoadToSessionType</key>\n"
              "  <string>Aqua</string>\n"
              "  <key>ProcessType</key>\n"
              "  <string>Interactive</string>\n"
              "</dict>\n"
              "</plist>\n");
}

TEST(PlistText, ProgramPathSurvivesEscapingAndReadingBack) {
    for (const char* path : {"/a/lurvin", "/A&B <x>/lurvin", "/a&lt;b/lurvin", "/&amp;&gt;/l",
                             "/Ứng dụng/lurvin"}) {
        // Some paths already hold text that looks like an entity. "&lt;" is escaped to "&amp;lt;"
        // and must come back as "&lt;"; undoing "&amp;" first and "&lt;" after it would wrongly
        // give "<".
        EXPECT_EQ(imp::unescape(imp::escape(path)), path);
        // This goes through the complete list, so the path must also be found among the other
        // strings in it.
        EXPECT_EQ(imp::stored_program(imp::plist_text(path)), path);
    }
    // Bytes that are not UTF-8 would make the list unreadable XML.
    EXPECT_EQ(imp::stored_program(imp::plist_text("/a\xFF/lurvin")), "/a\xEF\xBF\xBD/lurvin");
}

// The program is the first string after the ProgramArguments key; a string before the key does not
// count. The rest of the list need not be complete, but a string that is empty or has no end tag
// gives no program.
TEST(PlistText, StoredProgramNeedsKeyStringAndEnd) {
    const struct {
        const char* text;
        std::optional<std::string> program;
    } cases[] = {
        {"<key>ProgramArguments</key><array><string>/x/lurvin</string>", "/x/lurvin"},
        {"<string>/early</string><key>ProgramArguments</key><string>/x</string>", "/x"},
        {"<key>Program</key><string>/x</string>", std::nullopt},
        {"<key>ProgramArguments</key><array></array>", std::nullopt},
        {"<key>ProgramArguments</key><string>/x", std::nullopt},
        {"<key>ProgramArguments</key><string></string>", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(imp::stored_program(c.text), c.program) << c.text;
}

// Paths are compared as text, part by part: doubled separators, a trailing one and "." drop out.
// Case counts, and ".." is not resolved, since with symbolic links it may lead elsewhere.
TEST(PlistText, SamePathIgnoresDoubledAndTrailingSeparators) {
    EXPECT_TRUE(imp::same_path("/a/b/lurvin", "/a//b/lurvin/"));
    EXPECT_TRUE(imp::same_path("/a/./b/lurvin", "/a/b/lurvin"));
    EXPECT_FALSE(imp::same_path("/a/b/lurvin", "a/b/lurvin"));
    EXPECT_FALSE(imp::same_path("/a/b/lurvin", "/a/B/lurvin"));
    EXPECT_FALSE(imp::same_path("/a/b/lurvin", "/a/b/c/../lurvin"));
}

TEST_F(Plist, RepairLeavesAListAloneUnlessItsProgramIsGone) {
    const fs::path current = program("now/Lurvin.app/Contents/MacOS/lurvin");
    const fs::path other = program("other/lurvin");
    // Names the current program with a doubled and a trailing separator. On POSIX a trailing slash
    // makes looking up a plain file fail, so an existence check on this spelling alone would take
    // the program for gone.
    const std::string same_but_spelled_otherwise =
        imp::plist_text(root_.string() + "//now/Lurvin.app/Contents/MacOS/lurvin/");
    const struct {
        const char* what;
        std::string before;
        bool rewritten;
    } cases[] = {
        {"same program", same_but_spelled_otherwise, false},
        {"other program that exists", imp::plist_text(other), false},
        {"program gone", imp::plist_text(root_ / "gone" / "lurvin"), true},
        {"no program in the list", "<plist></plist>\n", false},
        {"list that is not UTF-8",
         imp::plist_text(root_ / "gone" / "lurvin") + "<!-- caf\xE9 -->\n", false},
    };
    // The list is rewritten only when it names a program that no longer exists. The last case
    // names one too, but a list that is not valid UTF-8 is left as it is, byte for byte.
    for (const auto& c : cases) {
        spit(plist_, c.before);
        imp::repair(plist_, current);
        EXPECT_EQ(slurp(plist_), c.rewritten ? imp::plist_text(current) : c.before) << c.what;
    }
}

TEST_F(Plist, RepairCreatesNoListAndSkipsATranslocatedCopy) {
    // A missing list means autostart is off, so repair must not switch it on by creating one.
    // Without a list path it does nothing.
    imp::repair(plist_, program("lurvin"));
    EXPECT_FALSE(fs::exists(plist_));
    imp::repair(std::nullopt, program("lurvin"));

    const std::string gone = imp::plist_text(root_ / "gone" / "lurvin");
    spit(plist_, gone);
    // macOS may run a downloaded application from a temporary, randomised location. That path does
    // not last, so it is not written even though the stored program is gone.
    imp::repair(plist_, "/private/var/folders/x/AppTranslocation/ABC/d/Lurvin.app/Contents/MacOS/lurvin");
    EXPECT_EQ(slurp(plist_), gone);
}

TEST_F(Plist, SwitchWritesAndRemovesTheList) {
    const fs::path exe = program("lurvin");
    EXPECT_TRUE(imp::set_enabled(true, plist_, exe)) << "the LaunchAgents folder is created";
    EXPECT_EQ(slurp(plist_), imp::plist_text(exe));
    EXPECT_TRUE(imp::set_enabled(false, plist_, exe));
    EXPECT_FALSE(fs::exists(plist_));
    EXPECT_TRUE(imp::set_enabled(false, plist_, exe)) << "already gone counts as switched off";
}

TEST_F(Plist, SwitchFailsWithoutPathsOrWhenTheListCannotGo) {
    const fs::path exe = program("lurvin");
    EXPECT_FALSE(imp::set_enabled(true, std::nullopt, exe));
    EXPECT_FALSE(imp::set_enabled(false, std::nullopt, exe));
    // Both paths are required in both directions; even switching off, which only removes the list,
    // fails without a program path.
    EXPECT_FALSE(imp::set_enabled(true, plist_, std::nullopt));
    EXPECT_FALSE(imp::set_enabled(false, plist_, std::nullopt));

    // A folder in the list's place can neither be replaced nor removed as a file.
    fs::create_directories(plist_ / "inside");
    // The entry inside matters: an empty folder could be deleted by a plain remove, a filled one
    // cannot.
    EXPECT_FALSE(imp::set_enabled(true, plist_, exe));
    EXPECT_FALSE(imp::set_enabled(false, plist_, exe));
}

TEST_F(Plist, PathFollowsHome) {
    const lurvin_prefs::testing::TempHome home;
    const fs::path expected = home.path() / "Library/LaunchAgents/io.github.lurvin.inputmethod.plist";
    EXPECT_EQ(imp::plist_path(), expected);
    EXPECT_FALSE(is_enabled());
    // The program need not exist for the list to be written, and is_enabled reports true for it
    // all the same.
    EXPECT_TRUE(imp::set("/x/lurvin"));
    EXPECT_TRUE(is_enabled());
    EXPECT_EQ(slurp(expected), imp::plist_text("/x/lurvin"));

    ::setenv("HOME", "", 1);
    // An empty HOME counts as no home, the same as an unset one. Otherwise the path would become
    // relative to the working directory.
    EXPECT_EQ(imp::plist_path(), std::nullopt);
    EXPECT_FALSE(imp::set("/x/lurvin"));
    EXPECT_FALSE(is_enabled());
    ::unsetenv("HOME");
    EXPECT_EQ(imp::plist_path(), std::nullopt);
    EXPECT_FALSE(set_enabled(true));
}
