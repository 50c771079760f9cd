#pragma once
// The per-application rules page of the settings window.
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::apps {

// The page body, below the page header; draws nothing until the page is written.
void page(SettingsApp& app);

}  // namespace lurvin_settings::apps
