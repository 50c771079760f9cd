#include "lurvin_prefs/settings.hpp"

#include "temp_home.hpp"

using lurvin_prefs::settings::Settings;
using lurvin_prefs::testing::TempHome;

TEST(SettingsPath, LiesUnderHome) {
    TempHome home;
    EXPECT_EQ(Settings::path(), home.path() / "Library/Application Support/lurvin/settings.ini");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(Settings::path(), std::nullopt) << "an empty HOME would mean the working folder";
    ::unsetenv("HOME");
    EXPECT_EQ(Settings::path(), std::nullopt);
}
