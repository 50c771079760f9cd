#pragma once
// An outside world of the settings window where nothing happens: no settings file, every
// action succeeds. Tests replace the parts they watch; the page benchmark uses it as it is.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "lurvin_settings/lib.hpp"

namespace fixture {

inline lurvin_settings::World quiet_world() {
    lurvin_settings::World w;
    w.reload = [] { return std::optional<lurvin_prefs::settings::Settings>(); };
    w.save = [](const lurvin_prefs::settings::Settings&) { return std::error_code(); };
    w.engine_status = [] { return lurvin_prefs::engine::Status::Unknown; };
    w.autostart_enabled = [] { return false; };
    w.set_autostart = [](bool) { return true; };
    w.process_names = [] { return std::vector<std::string>{}; };
    w.spawn = [](const std::string&, const std::vector<std::string>&) { return 0; };
    w.engine_exe = [] { return std::optional<std::filesystem::path>(); };
    w.env = [](const char*) { return std::optional<std::string>(); };
    return w;
}

}  // namespace fixture
