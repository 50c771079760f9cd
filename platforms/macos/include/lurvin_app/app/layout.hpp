#pragma once
// The selected keyboard input source: typing pauses while it is not a Latin keyboard layout.

#include <optional>
#include <string>
#include <string_view>

#include "lurvin_app/platform.hpp"

namespace lurvin_app::app::layout {

struct InputSource {
    std::string id;    // empty when the source has none
    std::string name;  // localised; empty when it has none
    bool latin = false;  // an ASCII-capable keyboard layout (input methods and modes are not)
    bool operator==(const InputSource&) const = default;
};

// Main thread.
std::optional<InputSource> current(platform::Platform& platform);
// Selects the first enabled source with that identifier. Whether it was selected.
bool select(platform::Platform& platform, std::string_view id);

// Whether typing pauses: the source is known, not Latin, and the setting asks for the pause.
bool must_pause(const std::optional<InputSource>& source, bool pause_non_latin);

}  // namespace lurvin_app::app::layout
