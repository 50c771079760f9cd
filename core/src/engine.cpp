#include "lurvin_core/engine.hpp"

#include <array>
#include <cstdio>
#include <string_view>

#include "lurvin_core/text.hpp"

namespace lurvin_core::engine {

namespace {

// Escapes as in source code: the quote in use, backslash, control characters; printable
// characters, accented letters included, are written as themselves.
void append_escaped(std::string& out, char32_t c, char32_t quote) {
    switch (c) {
        case U'\n': out += "\\n"; return;
        case U'\r': out += "\\r"; return;
        case U'\t': out += "\\t"; return;
        case U'\\': out += "\\\\"; return;
        case U'\0': out += "\\0"; return;
        default: break;
    }
    if (c == quote) {
        out += '\\';
        out += static_cast<char>(c);
        return;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF)) {
        std::array<char, 16> buf{};
        std::snprintf(buf.data(), buf.size(), "\\u{%x}", static_cast<unsigned>(c));
        out += buf.data();
        return;
    }
    out += text::to_utf8(c);
}

constexpr std::array<std::string_view, 6> kKeyNames = {"Char",  "Backspace", "Boundary",
                                                       "Abort", "Escape",    "Verbatim"};
constexpr std::array<std::string_view, 3> kOutputNames = {"PassThrough", "Replace",
                                                          "ReplaceThenKey"};

}  // namespace

std::string debug_text(Key key) {
    std::string out(kKeyNames[static_cast<std::size_t>(key.kind())]);
    if (key.is_char()) {
        out += "('";
        append_escaped(out, key.ch(), U'\'');
        out += "')";
    }
    return out;
}

std::string debug_text(const Output& o) {
    std::string out(kOutputNames[static_cast<std::size_t>(o.kind)]);
    if (o.kind == Output::Kind::PassThrough) return out;
    out += " { backspaces: ";
    out += std::to_string(o.backspaces);
    out += ", insert: \"";
    for (char32_t c : o.insert) append_escaped(out, c, U'"');
    out += "\" }";
    return out;
}

}  // namespace lurvin_core::engine
