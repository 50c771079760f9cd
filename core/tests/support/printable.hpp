#pragma once
// Test helper: a text readable in a failure message, with every character outside printable
// ASCII written as its code in angle brackets (legacy bytes and marks stay visible).

#include <cstdio>
#include <string>
#include <string_view>

namespace lurvin_test {

inline std::string printable(std::u32string_view s) {
    std::string out;
    for (char32_t c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[16];
            std::snprintf(buf, sizeof buf, "<%02X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

}  // namespace lurvin_test
