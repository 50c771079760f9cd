#pragma once
// Web addresses in the window: the hyperlink the pages draw and opening an address in the
// browser.
#include <string>
#include <string_view>

#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::link {

// Hands the address to the system's /usr/bin/open, which shows it in the default browser; nothing is
// awaited and a failure is ignored. The address is one argument, never read by a shell.
void open(const World& world, const std::string& url);

// The toolkit's hyperlink: the text in the accent colour, underlined while hovered, the address
// as its tooltip. True in the frame it was clicked.
bool hyperlink(std::string_view text, std::string_view url, float size);

}  // namespace lurvin_settings::link
