#pragma once
// The content area of the settings window: the page header, the notice banner and the page
// bodies, with the live examples computed by the typing engine.
#include <array>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "lurvin_core/config.hpp"
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::pages {

// Header, notice and the current page's body; once per frame inside the central scroll area.
void page(SettingsApp& app);
// A framed message with a 200-wide action part on the right; `action` draws the control and
// records its click, which the caller applies after the banner.
void banner(std::string_view message, const std::function<void()>& action,
            float action_width = 200);

void overview(SettingsApp& app);
void playground(SettingsApp& app);

void method(SettingsApp& app);
void rules(SettingsApp& app);
void system(SettingsApp& app);
// Pages drawn from this module whose bodies are still to come; each draws nothing yet.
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
// sim with the named flags switched on first, to show what an option does while it is off.
std::string sim_with(lurvin_core::config::Config config,
                     std::initializer_list<bool lurvin_core::config::Config::*> forced,
                     std::string_view keys);

// --- Typing-method page -----------------------------------------------------------------

// One row of a method's key table: the keys (alternatives two spaces apart), what they do,
// and the keys of its example.
struct KeyRow {
    std::string_view keys, effect, example;
};
std::span<const KeyRow> key_table(lurvin_core::config::Method method);
std::string_view method_name(lurvin_core::config::Method method);
// The text under a method card: "keys  →  result" typed with that method, all else as set.
std::string method_card_example(const lurvin_core::config::Config& config,
                                lurvin_core::config::Method method, std::string_view keys);

// A settings row whose example is typed with its own flag forced on.
struct OptionRow {
    bool lurvin_core::config::Config::*flag;
    std::string_view title, description, keys;
};
// The Telex options in page order; the last one is offered for Telex only.
std::span<const OptionRow> telex_options();

// A tip: title and description on the left; `content` (one row) from the left edge of the
// right part.
void tip(std::string_view title, std::string_view description, const std::function<void()>& content);

// --- Tones and spelling page --------------------------------------------------------------

struct SpellingRow {
    bool lurvin_core::config::Config::*flag;
    std::string_view title, description;
    std::string_view keys;      // empty: no example
    bool add_space;             // the keys end the word before the result is read
    std::array<bool lurvin_core::config::Config::*, 2> forced;  // null: none
};
std::span<const SpellingRow> spelling_rows();
// Whether the spelling row at `index` can be changed, from the flags as they stand now and
// the method the page began with.
bool spelling_row_enabled(std::size_t index, const lurvin_core::config::Config& live,
                          lurvin_core::config::Method method);
// What a spelling row's example types: Telex, Unicode, the row's flags forced on.
std::string spelling_example(const lurvin_core::config::Config& live, const SpellingRow& row);

}  // namespace lurvin_settings::pages
