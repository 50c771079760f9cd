/*
 * Builds keyboard events, whose numeric fields are kept as a list of id and value pairs searched
 * in order, and converts text between UTF-32 and UTF-16. The two conversions treat bad input
 * differently: to_utf16() replaces it, from_utf16() refuses the whole text.
 */
#include "lurvin_app/platform.hpp"

#include <algorithm>

namespace lurvin_app::platform {

Event Event::keyboard(std::int32_t source, std::int64_t keycode, bool down) {
    Event e;
    e.type = down ? event_type::key_down : event_type::key_up;
    e.source = source;
    e.set_integer_field(field::keycode, keycode);
    return e;
}

std::int64_t Event::integer_field(std::uint32_t f) const {
    auto it = std::find_if(fields.begin(), fields.end(), [f](const auto& p) { return p.first == f; });
    // A field that was never set reads as 0, the same as one set to 0.
    return it == fields.end() ? 0 : it->second;
}

// Overwrites an existing entry, so setting a field twice leaves one pair.
void Event::set_integer_field(std::uint32_t f, std::int64_t value) {
    auto it = std::find_if(fields.begin(), fields.end(), [f](const auto& p) { return p.first == f; });
    if (it == fields.end()) {
        fields.emplace_back(f, value);
    } else {
        it->second = value;
    }
}

std::u16string to_utf16(std::u32string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
        if (c >= 0x10000) {
            // For example, 0x1F600 leaves 0xF600, whose upper bits give D83D and lower ten bits
            // DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::optional<std::u32string> from_utf16(std::u16string_view units) {
    std::u32string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            // The length is tested first, so a high surrogate at the very end is refused without
            // reading past it.
            if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
                return std::nullopt;
            }
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return std::nullopt;
        } else {
            out.push_back(u);
        }
    }
    return out;
}

}  // namespace lurvin_app::platform
