/*
 * Checks how other input methods are found among the running programs: the text of a process list
 * is split into names, and those that match a known input method are kept. Both steps are tested
 * on fixed texts, and the listing itself once on the real system.
 */
#include "lurvin_prefs/ime.hpp"

#include <algorithm>

#include <gtest/gtest.h>

using namespace lurvin_prefs::ime;

TEST(OtherImes, NamesOfOtherInputMethods) {
    // Blanks at the ends, case, one ".exe" and a tail of digits, "-" and "_" are ignored; what is
    // left must be a known name in full. So "openkey-2_0" matches, while "unikey2a" does not, as
    // its digits are not at the end.
    const struct {
        const char* name;
        bool other;
    } cases[] = {
        {"UniKey2", true},       {"OpenKey_1", true},    {"EVKey64.exe", true},
        {"GoTiengViet", true},   {"UniKeyNT", true},     {"VietKey2000", true},
        {"PHTV", true},          {"  evkey \t", true},   {"UNIKEY.EXE", true},
        {"openkey-2_0", true},   {"unikey", true},
        {"unikey.app", false},   {"keyboard", false},    {"123", false},
        {".exe", false},         {"-_1.exe", false},     {"", false},
        {"   ", false},          {"unikeyx", false},     {"xunikey", false},
        {"unikey2a", false},     {"unikey.exe.exe", false}, {"uni key", false},
        {"lurvin", false},
    };
    for (const auto& c : cases) {
        const auto found = other_ime_names({c.name});
        EXPECT_EQ(!found.empty(), c.other) << '"' << c.name << '"';
    }
}

TEST(OtherImes, KeepsOrderAndGivenCaseAndDropsCaseInsensitiveRepeats) {
    using V = std::vector<std::string>;
    // The first spelling met is the one kept.
    EXPECT_EQ(other_ime_names({"Finder", "UniKey", "unikey", "OpenKey", "UNIKEY"}),
              (V{"UniKey", "OpenKey"}));
    // Repeats are judged on the whole name: different version tails are different programs.
    EXPECT_EQ(other_ime_names({"UniKey", "UniKey2", "unikey2"}), (V{"UniKey", "UniKey2"}));
    EXPECT_EQ(other_ime_names({}), V{});
}

TEST(ProcessList, ParsesPsOutput) {
    using V = std::vector<std::string>;
    const std::string canned =
        "launchd\n"
        "  loginwindow  \r\n"
        "\n"
        "   \n"
        "Google Chrome Helper\n"
        "UniKey\xFF\n"
        "Tiếng Việt\r\n"
        "last-without-line-end";
    // Blank lines vanish, a last line without its end still counts, and the invalid byte FF
    // becomes U+FFFD, the three bytes EF BF BD.
    EXPECT_EQ(parse_process_names(canned),
              (V{"launchd", "loginwindow", "Google Chrome Helper", "UniKey\xEF\xBF\xBD",
                 "Tiếng Việt", "last-without-line-end"}));
    EXPECT_EQ(parse_process_names(""), V{});
    EXPECT_EQ(parse_process_names("\n\r\n  \n"), V{});
}

TEST(ProcessList, FindsOtherImesInCannedOutput) {
    const std::string canned = "kernel_task\nOpenKey\nSafari\nEVKey\nopenkey\n";
    // The closing "openkey" is dropped as a repeat of "OpenKey".
    EXPECT_EQ(other_ime_names(parse_process_names(canned)),
              (std::vector<std::string>{"OpenKey", "EVKey"}));
}

TEST(ProcessList, ListsRunningProcessesOfThisSystem) {
    // "/bin/ps" lists itself among the running processes.
    const auto names = process_names();
    EXPECT_NE(std::find(names.begin(), names.end(), "ps"), names.end());
}
