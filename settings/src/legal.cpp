#include "lurvin_settings/legal.hpp"

namespace lurvin_settings::legal {

void page(SettingsApp&) {}

}  // namespace lurvin_settings::legal
