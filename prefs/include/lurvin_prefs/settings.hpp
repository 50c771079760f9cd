#pragma once
// Every user setting, and settings.ini, the one file that carries them between the programs.

#include <filesystem>
#include <optional>

namespace lurvin_prefs::settings {

struct Settings {
    // $HOME/Library/Application Support/lurvin/settings.ini; none without HOME.
    static std::optional<std::filesystem::path> path();
};

}  // namespace lurvin_prefs::settings
