#pragma once
// The command line and the start environment of the settings program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::start {

inline constexpr float DEFAULT_HEIGHT = 660.f;

struct Choice {
    Page page = Page::Overview;
    std::optional<std::uint64_t> doc;
};
// The first "--page" pair picks the page when its value is a known page; the first "--doc"
// pair with a readable number opens that legal document, whatever "--page" said.
Choice choose_page(const std::vector<std::string>& args, Page start);

// An unsigned decimal below 2^64, with an optional leading "+" and nothing else.
std::optional<std::uint64_t> parse_doc(std::string_view text);

// The inner height from LURVIN_SCREENSHOT_HEIGHT: a finite, positive decimal number; 660
// otherwise.
float start_height(const std::optional<std::string>& value);

}  // namespace lurvin_settings::start
