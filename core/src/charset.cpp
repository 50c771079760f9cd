#include "lurvin_core/charset.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "lurvin_core/letter.hpp"
#include "lurvin_core/unicode.hpp"

namespace lurvin_core::charset {

namespace {

constexpr Row kRows[] = {
#include "charset_table.inc"
};
static_assert(std::size(kRows) == 134);

// Combining marks of the tones 1 to 5 (sắc, huyền, hỏi, ngã, nặng).
constexpr std::array<char32_t, 6> kToneMarks = {0, 0x0301, 0x0300, 0x0309, 0x0303, 0x0323};

// VNI texts also write ỵ and Ỵ as base plus the dot-below mark byte; read those too.
constexpr Row kVniExtra[] = {
    {U'\u1EF5', U"", U"y\u00EF", U""},
    {U'\u1EF4', U"", U"Y\u00CF", U""},
};

constexpr std::u32string_view cell(const Row& row, Charset cs) {
    switch (cs) {
        case Charset::Tcvn3:
            return row.tcvn3;
        case Charset::Vni:
            return row.vni;
        case Charset::Cp1258:
            return row.cp1258;
        case Charset::Unicode:
        case Charset::Composite:
            break;
    }
    return {};
}

struct Pair {
    std::u32string_view bytes;
    char32_t unicode;
};

// Decoding pairs, longest cells first and table order among equals, so that a VNI base
// letter followed by its mark byte is read as one letter and not as "a" plus "ù".
template <std::size_t N>
struct Pairs {
    std::array<Pair, N> items{};
    std::size_t count = 0;
};

constexpr std::size_t kMaxPairs = std::size(kRows) + std::size(kVniExtra);

constexpr Pairs<kMaxPairs> make_pairs(Charset cs) {
    Pairs<kMaxPairs> out;
    std::size_t longest = 0;
    for (const Row& row : kRows)
        longest = std::max(longest, cell(row, cs).size());
    for (std::size_t len = longest; len > 0; --len) {
        for (const Row& row : kRows) {
            if (cell(row, cs).size() == len) out.items[out.count++] = {cell(row, cs), row.unicode};
        }
        if (cs == Charset::Vni) {
            for (const Row& row : kVniExtra) {
                if (row.vni.size() == len) out.items[out.count++] = {row.vni, row.unicode};
            }
        }
    }
    return out;
}

constexpr Pairs<kMaxPairs> kTcvn3Pairs = make_pairs(Charset::Tcvn3);
constexpr Pairs<kMaxPairs> kVniPairs = make_pairs(Charset::Vni);

// The non-empty cell of `c` in `cs`, or nothing.
// Every letter of the table lies above Latin-1 punctuation and up to the last Vietnamese letter
// (ỹ); between them, each character has the number of its row plus one, or 0, so that a letter
// is found without a search of the table (it is looked up for every character typed).
constexpr char32_t kFirstTabled = 0xC0;
constexpr char32_t kPastTabled = 0x1EFA;

constexpr auto kRowOf = [] {
    std::array<std::uint8_t, kPastTabled - kFirstTabled> out{};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        out[kRows[i].unicode - kFirstTabled] = static_cast<std::uint8_t>(i + 1);
    }
    return out;
}();

constexpr bool rows_fit() {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const char32_t c = kRows[i].unicode;
        if (c < kFirstTabled || c >= kPastTabled || kRowOf[c - kFirstTabled] != i + 1) return false;
    }
    return std::size(kRows) < 255;
}
static_assert(rows_fit(), "every row within the range, listed once");

// Inline: a word's changed end is converted on most keys.
[[gnu::always_inline]] inline std::u32string_view lookup(char32_t c, Charset cs) {
    if (c < kFirstTabled || c >= kPastTabled) return {};
    const std::uint8_t row = kRowOf[c - kFirstTabled];
    return row == 0 ? std::u32string_view() : cell(kRows[row - 1], cs);
}

template <class Out>
void encode_table(std::u32string_view text, Charset cs, Out& out) {
    for (char32_t c : text) {
        // Below the table, and so is the lower case of every character there: the character
        // is its own byte, without a search for its lower case.
        if (c < kFirstTabled) {
            out.push_back(c);
            continue;
        }
        std::u32string_view code = lookup(c, cs);
        if (code.empty()) code = lookup(unicode::to_lower(c), cs);
        if (code.empty()) {
            out.push_back(c);
        } else if (code.size() == 1) {
            out.push_back(code.front());  // every TCVN3 code, and most others
        } else {
            out.append(code);
        }
    }
}

template <class Out>
void encode_composite(std::u32string_view text, Out& out) {
    for (char32_t c : text) {
        const auto parsed = letter::Letter::parse(c);
        if (parsed && parsed->second != 0 && parsed->first.is_vowel()) {
            out.push_back(parsed->first.render(0));
            out.push_back(kToneMarks[parsed->second]);
        } else {
            out.push_back(c);
        }
    }
}

void decode_table(std::u32string_view text, const Pairs<kMaxPairs>& pairs, std::u32string& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        const Pair* hit = nullptr;
        for (std::size_t k = 0; k < pairs.count && hit == nullptr; ++k) {
            if (text.substr(i).starts_with(pairs.items[k].bytes)) hit = &pairs.items[k];
        }
        if (hit != nullptr) {
            out.push_back(hit->unicode);
            i += hit->bytes.size();
        } else {
            out.push_back(text[i]);
            ++i;
        }
    }
}

std::uint8_t tone_of_mark(char32_t c) {
    for (std::size_t t = 1; t < kToneMarks.size(); ++t) {
        if (kToneMarks[t] == c) return static_cast<std::uint8_t>(t);
    }
    return 0;
}

std::uint8_t vowel_mark_of(char32_t c) {
    switch (c) {
        case 0x0302:
            return letter::Circumflex;
        case 0x0306:
            return letter::Breve;
        case 0x031B:
            return letter::Horn;
        default:
            return letter::NoMark;
    }
}

void decode_combining(std::u32string_view text, std::u32string& out) {
    for (char32_t c : text) {
        const std::uint8_t tone = tone_of_mark(c);
        const std::uint8_t mark = vowel_mark_of(c);
        if ((tone != 0 || mark != letter::NoMark) && !out.empty()) {
            auto parsed = letter::Letter::parse(out.back());
            if (parsed && parsed->first.is_vowel()) {
                // The mark is consumed even where the letter cannot show it ("i" + circumflex
                // stays "i"): it belonged to that letter and would only litter the text.
                if (tone != 0) parsed->second = tone;
                if (mark != letter::NoMark) parsed->first.mark = mark;
                out.back() = parsed->first.render(parsed->second);
                continue;
            }
        }
        out.push_back(c);
    }
}

}  // namespace

std::string_view name(Charset cs) {
    switch (cs) {
        case Charset::Unicode:
            return "Unicode";
        case Charset::Composite:
            return "Composite";
        case Charset::Tcvn3:
            return "Tcvn3";
        case Charset::Vni:
            return "Vni";
        case Charset::Cp1258:
            return "Cp1258";
    }
    return "Unicode";
}

std::string debug_text(std::optional<Charset> cs) {
    if (!cs) return "None";
    return "Some(" + std::string(name(*cs)) + ")";
}

std::span<const Row> table() {
    return kRows;
}

namespace {

template <class Out>
void encode_to(std::u32string_view text, Charset cs, Out& out) {
    switch (cs) {
        case Charset::Unicode:
            out.append(text);
            break;
        case Charset::Composite:
            encode_composite(text, out);
            break;
        case Charset::Tcvn3:
        case Charset::Vni:
        case Charset::Cp1258:
            encode_table(text, cs, out);
            break;
    }
}

}  // namespace

std::u32string encode(std::u32string_view text, Charset cs) {
    std::u32string out;
    out.reserve(text.size() * 2);
    encode_to(text, cs, out);
    return out;
}

void encode_append(std::u32string_view text, Charset cs, Buffer& out) { encode_to(text, cs, out); }

std::u32string decode_legacy(std::u32string_view text, Charset cs) {
    std::u32string out;
    out.reserve(text.size());
    switch (cs) {
        case Charset::Tcvn3:
            decode_table(text, kTcvn3Pairs, out);
            break;
        case Charset::Vni:
            decode_table(text, kVniPairs, out);
            break;
        case Charset::Unicode:
        case Charset::Composite:
        case Charset::Cp1258:
            decode_combining(text, out);
            break;
    }
    return out;
}

}  // namespace lurvin_core::charset
