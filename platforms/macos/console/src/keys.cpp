#include "lurvin_app/console/keys.hpp"

#include <array>
#include <optional>

#include "lurvin_app/platform.hpp"
#include "lurvin_app/sim/session.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_app::console::keys {
namespace {

namespace flag = platform::flag;

constexpr char ESC = 0x1B;
constexpr char CONTROL_C = 0x03;
constexpr char CONTROL_BRACKET = 0x1D;

// Keys a terminal sends as an escape sequence: ESC [ <final>, ESC O <final> or
// ESC [ <number> ~, each possibly with ";<modifiers>".
struct Final {
    char final;
    std::int64_t code;
};
constexpr std::array<Final, 11> FINALS{{
    {'A', code::Up}, {'B', code::Down}, {'C', code::Right}, {'D', code::Left}, {'H', 115},
    {'F', 119}, {'P', 122}, {'Q', 120}, {'R', 99}, {'S', 118}, {'Z', code::Tab},
}};
struct Numbered {
    int number;
    std::int64_t code;
};
constexpr std::array<Numbered, 20> NUMBERED{{
    {1, 115}, {2, 114}, {3, 117}, {4, 119}, {5, 116}, {6, 121}, {7, 115}, {8, 119},
    {11, 122}, {12, 120}, {13, 99}, {14, 118}, {15, 96}, {17, 97}, {18, 98}, {19, 100},
    {20, 101}, {21, 109}, {23, 103}, {24, 111},
}};

// The terminal's modifier parameter is 1 + Shift 1, Alt 2, Control 4, Meta 8.
std::uint64_t modifier_flags(int parameter) {
    const int bits = parameter > 1 ? parameter - 1 : 0;
    std::uint64_t flags = 0;
    if (bits & 1) flags |= flag::shift;
    if (bits & 2) flags |= flag::option;
    if (bits & 4) flags |= flag::control;
    if (bits & 8) flags |= flag::command;
    return flags;
}

Read key(std::int64_t code, std::size_t used, std::uint64_t modifiers = 0, bool shift = false) {
    Read r;
    r.kind = Read::Kind::Key;
    r.key = {code, shift, modifiers};
    r.used = used;
    return r;
}

Read untypeable(std::string_view text, std::size_t used) {
    Read r;
    r.kind = Read::Kind::Untypeable;
    r.text = std::string(text);
    r.used = used;
    return r;
}

std::optional<Read> character(char16_t c, std::size_t used, std::uint64_t modifiers = 0) {
    const auto us = sim::us_key(c);
    if (!us) return std::nullopt;
    return key(us->code, used, modifiers, us->shift);
}

// After ESC [ or ESC O: parameters, then the final byte.
Read sequence(std::string_view bytes, bool complete) {
    const bool ss3 = bytes[1] == 'O';
    int params[2] = {0, 0};
    std::size_t n = 0;
    for (std::size_t i = 2; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            if (n < 2) params[n] = params[n] * 10 + (c - '0');
            continue;
        }
        if (c == ';') {
            ++n;
            continue;
        }
        const std::size_t used = i + 1;
        const auto text = bytes.substr(0, used);
        if (c == '~') {
            for (const auto& k : NUMBERED) {
                if (k.number == params[0]) return key(k.code, used, modifier_flags(params[1]));
            }
            return untypeable(text, used);
        }
        for (const auto& k : FINALS) {
            if (k.final != c) continue;
            // ESC [ 1 ; 5 A carries its modifiers second, ESC O 5 A (some terminals) first.
            const int mods = n > 0 ? params[1] : ss3 ? params[0] : 0;
            auto flags = modifier_flags(mods);
            if (c == 'Z') flags |= flag::shift;  // Shift+Tab
            return key(k.code, used, flags);
        }
        // ESC O <letter>: Option+Shift+O, then the letter on its own.
        if (ss3 && i == 2) return *character(u'O', 2, flag::option);
        return untypeable(text, used);
    }
    if (!complete) return Read{};
    // A sequence cut short: Alt+[ or Alt+Shift+O, then the rest on its own.
    return *character(static_cast<char16_t>(bytes[1]), 2, flag::option);
}

std::size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

Read decode(std::string_view bytes, bool complete) {
    if (bytes.empty()) return Read{};
    const auto b = static_cast<unsigned char>(bytes[0]);
    if (b == ESC) {
        if (bytes.size() == 1) return complete ? key(code::Escape, 1) : Read{};
        if ((bytes[1] == '[' || bytes[1] == 'O') && (bytes.size() > 2 || !complete)) {
            return bytes.size() > 2 ? sequence(bytes, complete) : Read{};
        }
        // Alt or Meta: the Escape prefix before a key is Option held with it.
        auto rest = decode(bytes.substr(1), complete);
        if (rest.kind == Read::Kind::Incomplete) return rest;
        if (rest.kind != Read::Kind::Key) return key(code::Escape, 1);
        rest.key.modifiers |= flag::option;
        ++rest.used;
        return rest;
    }
    if (b == CONTROL_BRACKET) {
        Read r;
        r.kind = Read::Kind::Prefix;
        r.used = 1;
        return r;
    }
    if (b == CONTROL_C) {
        Read r;
        r.kind = Read::Kind::Interrupt;
        r.used = 1;
        return r;
    }
    switch (b) {
    case 0x7F:
    case 0x08: return key(code::Delete, 1);
    case 0x09: return key(code::Tab, 1);
    case 0x0A:
    case 0x0D: return key(code::Return, 1);
    case 0x00: return key(code::Space, 1, flag::control);
    case 0x1C: return *character(u'\\', 1, flag::control);
    case 0x1E: return *character(u'6', 1, flag::control);
    case 0x1F: return *character(u'-', 1, flag::control);
    default: break;
    }
    if (b < 0x20) return *character(static_cast<char16_t>(u'a' + b - 1), 1, flag::control);
    if (b < 0x80) return *character(static_cast<char16_t>(b), 1);
    // A byte that starts no well-formed character is reported alone; what follows it is read
    // on its own.
    const auto length = utf8_length(b);
    if (bytes.size() < length && !complete) return Read{};
    if (bytes.size() < length || !lurvin_core::text::decode_utf8(bytes.substr(0, length))) {
        return untypeable(bytes.substr(0, 1), 1);
    }
    return untypeable(bytes.substr(0, length), length);
}

}  // namespace lurvin_app::console::keys
