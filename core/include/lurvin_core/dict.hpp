#pragma once
// The built-in list of attested syllables, looked up by plain text and tone.

#include "lurvin_core/letter.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lurvin_core::dict {

using letter::Letter;

// Keys: the plain text of a syllable in UTF-8 followed by its tone digit "0" to "5"
// ("viêt5"), ascending by bytes, unique. Corpus data: some keys are no Vietnamese words.
extern const std::span<const std::string_view> SYLLABLES;

// The key of `letters` with `tone` (0 to 5).
std::string key(std::span<const Letter> letters, std::uint8_t tone);

// Whether the key of `letters` and `tone` is in SYLLABLES; no allocation.
bool contains(std::span<const Letter> letters, std::uint8_t tone);

}  // namespace lurvin_core::dict
