#pragma once
// The content area of the settings window: the page header, the notice banner and the page
// bodies, with the live examples computed by the typing engine.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "lurvin_core/config.hpp"
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::pages {

// Header, notice and the current page's body; once per frame inside the central scroll area.
void page(SettingsApp& app);
// A framed message with a 200-wide action part on the right; `action` draws the control and
// records its click, which the caller applies after the banner.
void banner(std::string_view message, const std::function<void()>& action);

void overview(SettingsApp& app);
void playground(SettingsApp& app);

// Pages drawn from this module whose bodies are still to come; each draws nothing yet.
void method(SettingsApp& app);
void rules(SettingsApp& app);
void system(SettingsApp& app);
void updates(SettingsApp& app);
void about(SettingsApp& app);

// The system page's row for one hotkey action (HOTKEY_ROWS in page_system.hpp).
struct HotkeyRow;
void hotkeys(SettingsApp& app, const HotkeyRow& row);

// Shows a folder with "open", without waiting; every failure is ignored.
void open_folder(const std::filesystem::path& folder);

// What the keys type under `config`, always as Unicode, from a fresh engine (0x08 is
// Backspace, 0x1B Escape). The text-expansion list is kept, so examples expand too.
std::string sim(const lurvin_core::config::Config& config, std::string_view keys);

}  // namespace lurvin_settings::pages
