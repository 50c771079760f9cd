#pragma once
// The charset page of the settings window: the charset the input method types in, and a
// converter of pasted text between the five forms, for documents set in old Vietnamese fonts.
#include <string>
#include <string_view>

#include "lurvin_core/charset.hpp"
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::convert {

using lurvin_core::charset::Charset;

// The page body, below the page header.
void page(SettingsApp& app);

// The text in `from` as text in `to`, both steps always run. Legacy results hold one
// character U+0000 to U+00FF per byte, which reads right once pasted under a legacy font.
std::string run(std::string_view input, Charset from, Charset to);

// "Đổi chiều": the two choices exchanged, the input kept, the copy note gone.
void swap(SettingsApp& app);

}  // namespace lurvin_settings::convert
