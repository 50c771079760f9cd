#pragma once
// The application's bundle identifier: the name and label of the start-at-login property list,
// and how the input method recognises itself among the frontmost applications.

#include <string_view>

namespace lurvin_prefs {

inline constexpr std::string_view BUNDLE_ID = "io.github.lurvin.inputmethod";

}  // namespace lurvin_prefs
