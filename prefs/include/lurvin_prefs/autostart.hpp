#pragma once
// Start at login through a per-user LaunchAgent property list. The settings window writes or
// removes it; the input method rewrites it at start when the program it names has moved away.
// The launch service is not told: a change takes effect at the next login.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lurvin_prefs::autostart {

// The property list exists.
bool is_enabled();

// The settings window's switch: on writes the list for `engine::exe_path`, off deletes it
// (already gone counts as done). False on failure.
bool set_enabled(bool on);

// Rewrites the list for this program when it names another program that no longer exists.
void repair();

namespace imp {

// $HOME/Library/LaunchAgents/<bundle id>.plist; none without settings::home_folder().
std::optional<std::filesystem::path> plist_path();

// Writes the list that starts `program` at login.
bool set(const std::filesystem::path& program);

// The pieces, apart from the environment.
std::string escape(std::string_view path);
std::string unescape(std::string_view text);
std::string plist_text(const std::filesystem::path& program);
std::optional<std::string> stored_program(std::string_view plist);  // unescaped; none if empty
bool same_path(std::string_view a, std::string_view b);  // component by component
bool write_plist(const std::filesystem::path& plist, const std::filesystem::path& program);
bool set_enabled(bool on, const std::optional<std::filesystem::path>& plist,
                 const std::optional<std::filesystem::path>& program);
void repair(const std::optional<std::filesystem::path>& plist, const std::filesystem::path& current);

}  // namespace imp

}  // namespace lurvin_prefs::autostart
