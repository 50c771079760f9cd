#include "lurvin_settings/apps.hpp"

namespace lurvin_settings::apps {

void page(SettingsApp&) {}

}  // namespace lurvin_settings::apps
