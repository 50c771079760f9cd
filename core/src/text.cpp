/*
 * Converts between UTF-8 bytes and UTF-32 text and measures how far two UTF-32 strings agree. The
 * two decoders and the validity check share one strict sequence reader and differ in what they do
 * on failure: give up, substitute U+FFFD, or report false. Encoding never fails, because a value
 * that is no Unicode scalar becomes U+FFFD first.
 */
#include "lurvin_core/text.hpp"

#include <algorithm>

namespace lurvin_core::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one sequence at bytes[i]; returns the scalar value and advances i, or nullopt
// (advancing past the offending byte) when the sequence is ill-formed.
std::optional<char32_t> next(std::string_view bytes, size_t& i) {
    // Needs i < bytes.size(), which each caller's loop condition ensures.
    const auto b0 = static_cast<unsigned char>(bytes[i++]);
    if (b0 < 0x80) return b0;
    int extra;
    char32_t c;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= bytes.size()) return std::nullopt;
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The byte that breaks the sequence is not consumed, so the next call reads it as a lead:
        // E2 41 gives one failure, then 'A'.
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
        ++i;
    }
    // The minimum rejects overlong forms: E0 80 80 yields 0, below 0x800. F4 90 80 80 yields
    // 0x110000, past the last code point.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    return c;
}

}  // namespace

std::optional<std::u32string> decode_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        auto c = next(bytes, i);
        if (!c) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

std::u32string from_utf8(std::string_view bytes) {
    std::u32string out;
    out.reserve(bytes.size());
    // Each call consumes at least the lead byte, so the loop ends even on malformed input.
    for (size_t i = 0; i < bytes.size();) out.push_back(next(bytes, i).value_or(kReplacement));
    return out;
}

bool is_valid_utf8(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
        if (!next(bytes, i)) return false;
    }
    return true;
}

std::string to_utf8(char32_t c) {
    std::string out;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // U+1EC7 becomes E1 BB 87.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string to_utf8(std::u32string_view chars) {
    std::string out;
    out.reserve(chars.size());
    for (char32_t c : chars) out += to_utf8(c);
    return out;
}

std::size_t common_prefix(std::u32string_view a, std::u32string_view b) {
    // The four-iterator form stops at the shorter string's end, so either may be empty.
    return static_cast<std::size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first -
                                    a.begin());
}

}  // namespace lurvin_core::text
