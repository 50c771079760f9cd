#include "lurvin_settings/convert.hpp"

namespace lurvin_settings::convert {

void page(SettingsApp&) {}

}  // namespace lurvin_settings::convert
