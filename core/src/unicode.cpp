#include "lurvin_core/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace lurvin_core::unicode {
namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// `count` characters first, first + stride, ... all mapped by adding `delta`.
struct CaseRun {
    char32_t first;
    std::uint16_t count;
    std::uint8_t stride;
    std::int32_t delta;
};

// A mapping to up to three characters; unused slots are 0.
struct FullCase {
    char32_t c;
    char32_t to[3];
};

#include "unicode_tables.inc"

template <std::size_t N>
bool in_ranges(const Range (&table)[N], char32_t c) {
    const auto* it = std::upper_bound(std::begin(table), std::end(table), c,
                                      [](char32_t v, const Range& r) { return v < r.first; });
    return it != std::begin(table) && c <= std::prev(it)->last;
}

template <std::size_t N>
char32_t map_simple(const CaseRun (&table)[N], char32_t c) {
    const auto* it = std::upper_bound(std::begin(table), std::end(table), c,
                                      [](char32_t v, const CaseRun& r) { return v < r.first; });
    if (it == std::begin(table)) return c;
    const CaseRun& run = *std::prev(it);
    const char32_t offset = c - run.first;
    if (offset % run.stride != 0 || offset / run.stride >= run.count) return c;
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + run.delta);
}

template <std::size_t N>
const FullCase* find_full(const FullCase (&table)[N], char32_t c) {
    const auto* it = std::lower_bound(std::begin(table), std::end(table), c,
                                      [](const FullCase& f, char32_t v) { return f.c < v; });
    return it != std::end(table) && it->c == c ? it : nullptr;
}

template <std::size_t N, std::size_t M>
void append_full(std::u32string& out, const FullCase (&full)[N], const CaseRun (&simple)[M], char32_t c) {
    if (const FullCase* f = find_full(full, c)) {
        for (char32_t x : f->to) {
            if (x == 0) break;
            out += x;
        }
        return;
    }
    out += map_simple(simple, c);
}

}  // namespace

char32_t to_lower(char32_t c) { return map_simple(TO_LOWER, c); }
char32_t to_upper(char32_t c) { return map_simple(TO_UPPER, c); }

std::u32string to_lower_full(char32_t c) {
    std::u32string out;
    append_full(out, TO_LOWER_FULL, TO_LOWER, c);
    return out;
}
std::u32string to_upper_full(char32_t c) {
    std::u32string out;
    append_full(out, TO_UPPER_FULL, TO_UPPER, c);
    return out;
}

namespace {

// The one-character lower-case forms of the characters before U+2000 (Latin with the
// Vietnamese letters, Greek, Cyrillic), worked out once, so that lower-casing a text, mostly
// made of them, needs no table search a character; 0 for those whose form is longer.
constexpr char32_t LOWER_TABLE_END = 0x2000;
const char32_t* lower_table() {
    static const auto table = [] {
        std::array<char32_t, LOWER_TABLE_END> t{};
        for (char32_t c = 1; c < LOWER_TABLE_END; ++c)
            t[c] = find_full(TO_LOWER_FULL, c) ? 0 : map_simple(TO_LOWER, c);
        return t;
    }();
    return table.data();
}

}  // namespace

std::u32string to_lower(std::u32string_view s) {
    const char32_t* table = lower_table();
    // Written in place up to the first character outside the table, appended after it.
    std::u32string out(s.size(), U'\0');
    std::size_t i = 0;
    for (; i < s.size() && s[i] < LOWER_TABLE_END && table[s[i]] != 0; ++i) out[i] = table[s[i]];
    out.resize(i);
    for (; i < s.size(); ++i) {
        if (s[i] < LOWER_TABLE_END && table[s[i]] != 0) out += table[s[i]];
        else append_full(out, TO_LOWER_FULL, TO_LOWER, s[i]);
    }
    return out;
}
std::u32string to_upper(std::u32string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (char32_t c : s) append_full(out, TO_UPPER_FULL, TO_UPPER, c);
    return out;
}

bool is_alphabetic(char32_t c) { return in_ranges(ALPHABETIC, c); }
bool is_numeric(char32_t c) { return in_ranges(NUMERIC, c); }
bool is_uppercase(char32_t c) { return in_ranges(UPPERCASE, c); }
bool is_lowercase(char32_t c) { return in_ranges(LOWERCASE, c); }
bool is_white_space(char32_t c) { return in_ranges(WHITE_SPACE, c); }

}  // namespace lurvin_core::unicode
