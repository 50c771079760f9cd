#pragma once
// The program's version, how two version texts compare, and the project homepage.

#include <cstdint>
#include <string_view>
#include <vector>

namespace lurvin_prefs::update {

// The running version, the same text in both programs.
inline constexpr std::string_view VERSION = "0.8.0";

inline constexpr std::string_view HOMEPAGE = "https://varnek7.dev/lurvin";

// The numbers of a version text: cut before the first '-' or '+', split at every '.' (empty
// pieces kept); a piece that is not all ASCII digits or does not fit 64 bits is 0.
std::vector<std::uint64_t> parts(std::string_view version);

// True exactly when `a` is newer than `b`, position by position, a missing position being 0.
bool is_newer(std::string_view a, std::string_view b);

// HOMEPAGE without its leading "https://" (every repeated occurrence).
std::string_view homepage_label();

}  // namespace lurvin_prefs::update
