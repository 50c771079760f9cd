#include "lurvin_core/charset.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "lurvin_core/inline_vector.hpp"
#include "lurvin_core/inlining.hpp"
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
LURVIN_INLINE(always_inline) inline std::u32string_view lookup(char32_t c, Charset cs) {
    if (c < kFirstTabled || c >= kPastTabled) return {};
    const std::uint8_t row = kRowOf[c - kFirstTabled];
    return row == 0 ? std::u32string_view() : cell(kRows[row - 1], cs);
}

// The TCVN3 and VNI Windows codes of the letters of the table, one or two bytes packed low byte
// first, by kRowOf's number of the letter (0, for no letter, holds 0): a letter typed is
// converted with two look-ups and no search. A TCVN3 capital without a code of its own holds
// the code of its lower case, which encode would look up next.
using PackedCodes = std::array<std::uint16_t, std::size(kRows) + 1>;

// The lower case of a capital of the table: a Latin-1 capital lies 0x20 before it, the others
// just before it (the tests hold this to unicode::to_lower).
constexpr char32_t lower_of_capital(char32_t c) {
    return c < 0x100 ? c + 0x20 : c + 1;
}

constexpr std::u32string_view code_or_lower(std::size_t row, Charset cs) {
    const std::u32string_view code = cell(kRows[row], cs);
    if (!code.empty()) return code;
    const char32_t lower = lower_of_capital(kRows[row].unicode);
    if (lower < kFirstTabled || lower >= kPastTabled || kRowOf[lower - kFirstTabled] == 0)
        return {};
    return cell(kRows[kRowOf[lower - kFirstTabled] - 1], cs);
}

constexpr PackedCodes pack_codes(Charset cs) {
    PackedCodes out{};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const std::u32string_view code = code_or_lower(i, cs);
        out[i + 1] =
            static_cast<std::uint16_t>(code.size() == 1 ? code[0] : code[0] | code[1] << 8);
    }
    return out;
}

// Every letter has a code that packs: one or two bytes, none of them 0.
constexpr bool codes_pack(Charset cs) {
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const std::u32string_view code = code_or_lower(i, cs);
        if (code.empty() || code.size() > 2) return false;
        for (char32_t b : code) {
            if (b == 0 || b > 0xFF) return false;
        }
    }
    return true;
}
static_assert(codes_pack(Charset::Tcvn3) && codes_pack(Charset::Vni));

constexpr PackedCodes kTcvn3Codes = pack_codes(Charset::Tcvn3);
constexpr PackedCodes kVniCodes = pack_codes(Charset::Vni);
static_assert(std::ranges::all_of(kTcvn3Codes, [](std::uint16_t code) { return code <= 0xFF; }),
              "TCVN3 has one byte for every letter");

const PackedCodes& codes_of(Charset cs) {
    return cs == Charset::Vni ? kVniCodes : kTcvn3Codes;
}

// The packed code of a character below the table's letters, which is its own byte, or of a
// letter of the table; 0 for any other character.
LURVIN_INLINE(always_inline) inline std::uint16_t packed_code(char32_t c, const PackedCodes& codes) {
    if (c < kFirstTabled) return static_cast<std::uint16_t>(c);
    return c < kPastTabled ? codes[kRowOf[c - kFirstTabled]] : 0;
}

// The bytes of one character in TCVN3 or VNI Windows: `second` is 0 where there is one.
struct LegacyCode {
    char32_t first;
    char32_t second;
};

constexpr LegacyCode unpack(std::uint16_t code) {
    return {static_cast<char32_t>(code & 0xFF), static_cast<char32_t>(code >> 8)};
}

// A character that packed_code does not code: the code of its lower case where that is a
// letter of the table, else the character itself. No Vietnamese letter comes here.
LURVIN_INLINE(noinline) LegacyCode other_code(char32_t c, Charset cs) {
    const std::u32string_view code = lookup(unicode::to_lower(c), cs);
    if (code.empty()) return {c, 0};
    return {code[0], code.size() > 1 ? code[1] : 0};
}

LegacyCode code_of(char32_t c, const PackedCodes& codes, Charset cs) {
    const std::uint16_t code = packed_code(c, codes);
    return code != 0 ? unpack(code) : other_code(c, cs);
}

template <class Out>
void encode_packed(std::u32string_view text, Charset cs, Out& out) {
    const PackedCodes& codes = codes_of(cs);
    for (char32_t c : text) {
        const LegacyCode code = code_of(c, codes, cs);
        out.push_back(code.first);
        if (code.second != 0) out.push_back(code.second);
    }
}

// The length of the common beginning of two texts.
LURVIN_INLINE(always_inline) inline std::size_t same_start(std::u32string_view a, std::u32string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    return i;
}

// restate_edit for any characters, in either charset.
LURVIN_INLINE(noinline) std::size_t restate_any(std::u32string_view old_end, std::u32string& insert,
                                          Charset cs) {
    // The characters the two ends begin with are the same bytes in both: only what follows
    // them is converted, into room that holds a word's end inside itself.
    const std::size_t same_chars = same_start(old_end, insert);
    InlineVector<char32_t, 32> old_bytes;
    InlineVector<char32_t, 32> new_bytes;
    encode_packed(old_end.substr(same_chars), cs, old_bytes);
    encode_packed(std::u32string_view(insert).substr(same_chars), cs, new_bytes);
    // Bytes of the old end that the new one begins with stay on screen too: in VNI Windows, a
    // base letter that gains a tone; in TCVN3, a capital without a code of its own that turns
    // into its lower case.
    const std::size_t same = same_start({old_bytes.data(), old_bytes.size()},
                                        {new_bytes.data(), new_bytes.size()});
    insert.assign(new_bytes.data() + same, new_bytes.size() - same);
    return old_bytes.size() - same;
}

// The TCVN3 bytes of the characters of `insert` from `from` on, in their place; returns
// `backspaces`. TCVN3 has one byte for every character.
LURVIN_INLINE(noinline) std::size_t code_rest_in_tcvn3(std::u32string& insert, std::size_t from,
                                                 std::size_t backspaces) {
    for (std::size_t i = from; i < insert.size(); ++i) {
        insert[i] = code_of(insert[i], kTcvn3Codes, Charset::Tcvn3).first;
    }
    return backspaces;
}

// restate_edit in TCVN3, which has one byte for every character, for the edits that typing
// gives: the first character changes its byte, so that the old end is deleted whole and the new
// one is coded in its place, letters of the table by their packed codes. Any other edit, and
// any other character, is left to the functions above, so that this one calls nothing on the
// way.
std::size_t restate_in_tcvn3(std::u32string_view old_end, std::u32string& insert) {
    if (!old_end.empty() && !insert.empty()) {
        const std::uint16_t old_code = packed_code(old_end[0], kTcvn3Codes);
        const std::uint16_t new_code = packed_code(insert[0], kTcvn3Codes);
        if (old_code == 0 || new_code == 0 || old_code == new_code) {
            return restate_any(old_end, insert, Charset::Tcvn3);
        }
    }
    for (std::size_t i = 0; i < insert.size(); ++i) {
        const std::uint16_t code = packed_code(insert[i], kTcvn3Codes);
        if (code == 0) return code_rest_in_tcvn3(insert, i, old_end.size());
        insert[i] = code;
    }
    return old_end.size();
}

// restate_edit in VNI Windows, where a letter may have two bytes, for the edits that typing
// gives: a few letters of the table, by their packed codes. Any other edit is left to
// restate_any. Out of line, so that the way of TCVN3 keeps no room on the stack.
LURVIN_INLINE(noinline) std::size_t restate_in_vni(std::u32string_view old_end,
                                             std::u32string& insert) {
    constexpr std::size_t kRoom = 16;
    // The characters the two ends begin with are the same bytes in both: only what follows
    // them is converted, the new end into room on the stack.
    const std::size_t same_chars = same_start(old_end, insert);
    const std::u32string_view old_rest = old_end.substr(same_chars);
    const std::u32string_view new_rest = std::u32string_view(insert).substr(same_chars);
    if (new_rest.size() > kRoom) return restate_any(old_end, insert, Charset::Vni);
    std::array<char32_t, 2 * kRoom> new_bytes;
    std::size_t new_count = 0;
    for (char32_t c : new_rest) {
        const std::uint16_t code = packed_code(c, kVniCodes);
        if (code == 0) return restate_any(old_end, insert, Charset::Vni);
        // Both bytes are written, the second left to be overwritten where there is one only.
        new_bytes[new_count] = code & 0xFF;
        new_bytes[new_count + 1] = code >> 8;
        new_count += code > 0xFF ? 2 : 1;
    }
    // Bytes of the old end that the new one begins with stay on screen too: a base letter that
    // gains a mark or a tone. The rest are deleted.
    std::size_t same = 0;
    std::size_t old_count = 0;
    for (char32_t c : old_rest) {
        const std::uint16_t code = packed_code(c, kVniCodes);
        if (code == 0) return restate_any(old_end, insert, Charset::Vni);
        for (std::uint16_t bytes = code; bytes != 0; bytes >>= 8) {
            if (same == old_count && same < new_count && new_bytes[same] == (bytes & 0xFFu)) ++same;
            ++old_count;
        }
    }
    insert.assign(new_bytes.data() + same, new_count - same);
    return old_count - same;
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
            out.push_back(code.front());  // most codes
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
            encode_packed(text, cs, out);
            break;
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

std::size_t restate_edit(std::u32string_view old_end, std::u32string& insert, Charset cs) {
    return cs == Charset::Vni ? restate_in_vni(old_end, insert) : restate_in_tcvn3(old_end, insert);
}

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
