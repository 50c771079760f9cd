#pragma once
// The system page's decisions apart from the drawing: what its rows say and what its buttons
// change. The page itself is pages::system.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_prefs/engine.hpp"
#include "lurvin_prefs/hotkey.hpp"
#include "lurvin_prefs/settings.hpp"
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::pages {

struct HotkeyRow {
    lurvin_prefs::hotkey::Action action;
    std::string_view title;
    std::string_view description;
};
inline constexpr std::array<HotkeyRow, 3> HOTKEY_ROWS = {{
    {lurvin_prefs::hotkey::Action::Toggle, "Bật/tắt tiếng Việt",
     "Chuyển giữa gõ tiếng Việt và tiếng Anh."},
    {lurvin_prefs::hotkey::Action::Method, "Đổi kiểu gõ",
     "Đổi nhanh giữa Telex, Simple Telex và VNI."},
    {lurvin_prefs::hotkey::Action::Settings, "Mở cửa sổ cài đặt", "Mở cửa sổ này từ bất kỳ đâu."},
}};

// The "Bộ gõ" row; none while it is not known whether the input method runs.
struct EngineRow {
    bool running = false;
    std::string description;
};
std::optional<EngineRow> engine_row(lurvin_prefs::engine::Status status);

// The description of the warning option, naming the other input methods found running.
std::string other_ime_description(const std::vector<std::string>& names);

// The settings file as shown: its path (lossy where it is not UTF-8), or "Không xác định".
std::string settings_file_text(const std::optional<std::filesystem::path>& file);

// The combination's key caps, Control, Option, Shift, Command, key; empty without one.
std::vector<std::string> key_caps(const std::optional<lurvin_prefs::hotkey::Hotkey>& hotkey);

// "Gán": the capture moves to this action, afresh and without the last message.
void start_capture(SettingsApp& app, lurvin_prefs::hotkey::Action action);

// Restoring the defaults takes two clicks within 5 seconds.
inline constexpr double RESTORE_WINDOW = 5.0;
bool restore_armed(const SettingsApp& app, double now);
std::string_view restore_label(const SettingsApp& app, double now);
// A click on the restore button: arms it, or when armed restores.
void restore_click(SettingsApp& app, double now);
// The defaults, keeping on/off, the per-application rules, the installation identifier and
// the text-expansion table.
lurvin_prefs::settings::Settings restored(const lurvin_prefs::settings::Settings& current);

// "Mở thư mục": the settings file's folder, created with its parents when missing (a failure
// is ignored); none without a settings file path.
std::optional<std::filesystem::path> prepare_folder(const std::optional<std::filesystem::path>& file);

// What shows a folder: "open" with the folder as its only argument, always an absolute path
// so that it can never be read as an option.
struct Command {
    std::string program;
    std::vector<std::string> args;
    bool operator==(const Command&) const = default;
};
Command open_folder_command(const std::filesystem::path& folder);

}  // namespace lurvin_settings::pages
