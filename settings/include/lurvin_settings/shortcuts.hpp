#pragma once
// The text-expansion page of the settings window.
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::shortcuts {

// The page body, below the page header; draws nothing until the page is written.
void page(SettingsApp& app);

}  // namespace lurvin_settings::shortcuts
