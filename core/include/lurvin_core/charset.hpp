#pragma once
// Output charsets of typing and the forms of the text converter.
//
// Legacy text (TCVN3, VNI Windows) travels in ordinary text values, one character U+0000 to
// U+00FF per byte, so that counts of characters on screen are counts of legacy bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lurvin_core::charset {

enum class Charset : std::uint8_t {
    Unicode = 0,    // precomposed Unicode
    Composite = 1,  // precomposed base letter, tone as a combining mark after it
    Tcvn3 = 2,      // TCVN 5712 (VN3, "ABC"), one byte per letter
    Vni = 3,        // VNI Windows, base byte plus mark byte where needed
    Cp1258 = 4,     // the Windows-1258 form, in Unicode
};

// "Unicode", "Composite", "Tcvn3", "Vni", "Cp1258".
std::string_view name(Charset cs);

// "None", or "Some(" name ")": how the debug log prints a per-application override.
std::string debug_text(std::optional<Charset> cs);

// One letter in every form; an empty legacy cell means the charset has no code for it.
struct Row {
    char32_t unicode;
    std::u32string_view tcvn3;
    std::u32string_view vni;
    std::u32string_view cp1258;
};

// The 134 letters beyond plain ASCII, in table order.
std::span<const Row> table();

// Unicode text into the given form. Characters without a code in a legacy charset fall back
// to the code of their lower case, else pass unchanged.
std::u32string encode(std::u32string_view text, Charset cs);
// Deleting `old_end`, the last characters of a text, and typing `insert` in their place,
// restated in TCVN3 or VNI Windows: returns how many legacy characters to delete, and leaves in
// `insert` the legacy characters to type. What the two ends begin with in common stays on
// screen. The typing engine restates its answers so.
std::size_t restate_edit(std::u32string_view old_end, std::u32string& insert, Charset cs);

// Text in the given form back to precomposed Unicode: longest table match for TCVN3 and VNI
// Windows, folding of combining marks into the letter before them for the other forms.
std::u32string decode_legacy(std::u32string_view text, Charset cs);

}  // namespace lurvin_core::charset
