#pragma once
// Every user setting, and settings.ini, the one file that carries them between the programs.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "lurvin_core/config.hpp"
#include "lurvin_prefs/apps.hpp"
#include "lurvin_prefs/hotkey.hpp"

namespace lurvin_prefs::settings {

enum class Appearance : std::uint8_t { System, Light, Dark };

// The user's folder from HOME; none when HOME is unset, empty or not an absolute path, any of
// which would put the files under whatever folder the program was started in.
std::optional<std::filesystem::path> home_folder();

// A plain value; copies share the text-expansion list inside `config`. The member
// initialisers are the defaults.
struct Settings {
    std::vector<apps::AppRule> rules;  // oldest first, one per bundle identifier
    std::string install_id;            // empty: none
    lurvin_core::config::Config config;
    hotkey::Hotkeys hotkeys;
    bool enabled = true;
    bool auto_update = true;
    bool remember_per_app = false;
    bool pause_non_latin = true;
    bool warn_other_ime = true;
    bool fix_address_bar = true;  // kept and written back; nothing acts on it
    bool reedit_word = false;
    Appearance appearance = Appearance::System;

    // $HOME/Library/Application Support/lurvin/settings.ini; none without home_folder().
    static std::optional<std::filesystem::path> path();

    // The defaults when the file does not exist; none when there is no path, the file cannot
    // be read (no rights, not a regular file, larger than fileio::MAX_FILE_SIZE), is not
    // UTF-8, or holds nothing but white space. Callers keep what they hold.
    static std::optional<Settings> reload();
    static std::optional<Settings> load(const std::filesystem::path& file);

    // Writes the whole file through a temporary file and a rename; gives the system error. A
    // file that would read as none for its bytes (not UTF-8, too large) is kept first as
    // "settings.ini.bad".
    std::error_code save() const;
    std::error_code save_to(const std::filesystem::path& file) const;

    // The file's content. from_text gives none for text that is not UTF-8 or only blank; a
    // byte-order mark at the start is skipped.
    static std::optional<Settings> from_text(std::string_view text);
    std::string to_text() const;

    // The frontmost application's charset and send mode, from the first rule for `bundle_id`.
    apps::AppOverrides overrides_for(std::optional<std::string_view> bundle_id) const;

    bool operator==(const Settings&) const = default;
};

}  // namespace lurvin_prefs::settings
