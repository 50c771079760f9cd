#pragma once
// Output charsets of typing and the forms of the text converter.

#include <cstdint>

namespace lurvin_core::charset {

enum class Charset : std::uint8_t {
    Unicode = 0,    // precomposed Unicode
    Composite = 1,  // precomposed base letter, tone as a combining mark after it
    Tcvn3 = 2,      // TCVN 5712 (VN3, "ABC"), one byte per letter
    Vni = 3,        // VNI Windows, base byte plus mark byte where needed
    Cp1258 = 4,     // the Windows-1258 form, in Unicode
};

}  // namespace lurvin_core::charset
