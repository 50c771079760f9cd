#pragma once
// Synthetic typing: carries out the engine's "delete N characters, then type this text" in the
// frontmost application by posting key events at the tap's position, each carrying the
// program's own marker so that the tap lets them through.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_app/app/tap.hpp"
#include "lurvin_app/platform.hpp"

namespace lurvin_app::app::input {

// Called on the tap thread with the tap state held. Reads SELECT_DELETE and SEND_PER_KEY once.
void send_replace(platform::Platform& platform, const tap::Statics& statics,
                  platform::TapProxy proxy, std::size_t backspaces, std::u32string_view insert);

// Cuts UTF-16 text, in order, into pieces of at most `max_units`; a cut that would fall inside
// a surrogate pair comes before the pair instead.
std::vector<std::u16string_view> chunks(std::u16string_view text, std::size_t max_units);

}  // namespace lurvin_app::app::input
