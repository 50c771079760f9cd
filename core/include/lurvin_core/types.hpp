#pragma once
// The small enumerations of the engine's options, apart from the rest of the configuration so
// that the syllable code can use them without pulling in the whole Config.

#include <cstdint>

namespace lurvin_core::config {

enum class Method : std::uint8_t { Telex, SimpleTelex, Vni };

// Where the tone sits on "oa", "oe" and "uy" without a final: hòa (Traditional) or hoà (Modern).
enum class ToneStyle : std::uint8_t { Traditional, Modern };

}  // namespace lurvin_core::config
