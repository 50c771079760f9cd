#include "lurvin_app/app/layout.hpp"

namespace lurvin_app::app::layout {
namespace {

constexpr std::string_view KEYBOARD_LAYOUT = "TISTypeKeyboardLayout";

}  // namespace

std::optional<InputSource> current(platform::Platform& platform) {
    const auto source = platform.input_source_current();
    if (!source) return std::nullopt;
    // Input methods and input modes count as non-Latin even when they can type ASCII: they
    // compose text of their own, which the engine would fight with.
    const bool latin = source->ascii_capable.value_or(false) && source->type == KEYBOARD_LAYOUT;
    return InputSource{source->id.value_or(""), source->localized_name.value_or(""), latin};
}

bool select(platform::Platform& platform, std::string_view id) {
    const auto sources = platform.input_source_list(id);
    if (sources.empty()) return false;
    return platform.input_source_select(sources.front().id.value_or(std::string(id))) == 0;
}

bool must_pause(const std::optional<InputSource>& source, bool pause_non_latin) {
    return source && pause_non_latin && !source->latin;
}

}  // namespace lurvin_app::app::layout
