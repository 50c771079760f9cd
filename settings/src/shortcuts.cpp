#include "lurvin_settings/shortcuts.hpp"

namespace lurvin_settings::shortcuts {

void page(SettingsApp&) {}

}  // namespace lurvin_settings::shortcuts
