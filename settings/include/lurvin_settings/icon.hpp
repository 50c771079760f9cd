#pragma once
// The window icon: the product logo as 128 × 128 straight RGBA pixels, row by row from the top.
#include <array>
#include <cstdint>

namespace lurvin_settings::icon {

inline constexpr int SIZE = 128;
const std::array<std::uint8_t, SIZE * SIZE * 4>& pixels();

}  // namespace lurvin_settings::icon
