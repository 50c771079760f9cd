#include "lurvin_prefs/settings.hpp"

#include <cstdlib>

namespace lurvin_prefs::settings {

std::optional<std::filesystem::path> Settings::path() {
    const char* home = std::getenv("HOME");
    // An empty HOME would put the file in whatever folder the program was started from.
    if (home == nullptr || *home == '\0') return std::nullopt;
    return std::filesystem::path(home) / "Library" / "Application Support" / "lurvin" / "settings.ini";
}

}  // namespace lurvin_prefs::settings
