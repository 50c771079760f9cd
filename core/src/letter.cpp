#include "lurvin_core/letter.hpp"

#include "lurvin_core/unicode.hpp"

#include <array>

namespace lurvin_core::letter {
namespace {

// A base with a mark it can show, and the character that makes.
struct Marked {
    char32_t base;
    std::uint8_t mark;
    char32_t shown;
};

constexpr Marked MARKED[] = {
    {U'a', Circumflex, U'â'}, {U'a', Breve, U'ă'}, {U'e', Circumflex, U'ê'}, {U'o', Circumflex, U'ô'},
    {U'o', Horn, U'ơ'},       {U'u', Horn, U'ư'},  {U'd', Stroke, U'đ'},
};

// The twelve vowel forms with their lower-case characters for tones 0 to 5.
struct ToneRow {
    char32_t base;
    std::uint8_t mark;
    char32_t forms[6];
};

constexpr ToneRow TONES[] = {
    {U'a', NoMark, {U'a', U'á', U'à', U'ả', U'ã', U'ạ'}},
    {U'a', Breve, {U'ă', U'ắ', U'ằ', U'ẳ', U'ẵ', U'ặ'}},
    {U'a', Circumflex, {U'â', U'ấ', U'ầ', U'ẩ', U'ẫ', U'ậ'}},
    {U'e', NoMark, {U'e', U'é', U'è', U'ẻ', U'ẽ', U'ẹ'}},
    {U'e', Circumflex, {U'ê', U'ế', U'ề', U'ể', U'ễ', U'ệ'}},
    {U'i', NoMark, {U'i', U'í', U'ì', U'ỉ', U'ĩ', U'ị'}},
    {U'o', NoMark, {U'o', U'ó', U'ò', U'ỏ', U'õ', U'ọ'}},
    {U'o', Circumflex, {U'ô', U'ố', U'ồ', U'ổ', U'ỗ', U'ộ'}},
    {U'o', Horn, {U'ơ', U'ớ', U'ờ', U'ở', U'ỡ', U'ợ'}},
    {U'u', NoMark, {U'u', U'ú', U'ù', U'ủ', U'ũ', U'ụ'}},
    {U'u', Horn, {U'ư', U'ứ', U'ừ', U'ử', U'ữ', U'ự'}},
    {U'y', NoMark, {U'y', U'ý', U'ỳ', U'ỷ', U'ỹ', U'ỵ'}},
};

constexpr bool is_ascii_upper(char32_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool is_ascii_lower(char32_t c) { return c >= U'a' && c <= U'z'; }

// The base with its mark applied, lower case.
constexpr char32_t with_mark(char32_t base, std::uint8_t mark) {
    if (mark == NoMark) return base;
    for (const Marked& m : MARKED) {
        if (m.base == base && m.mark == mark) return m.shown;
    }
    return base;
}

char32_t upper_of(char32_t c) {
    if (is_ascii_lower(c)) return c - (U'a' - U'A');
    if (c < 0x80) return c;
    const std::u32string full = unicode::to_upper_full(c);
    return full.size() == 1 ? full[0] : c;
}

// The capital of a letter that a base a to z with a mark and a tone renders to: Latin-1 capitals
// stand 32 below their small letters, ư one below, and the other Vietnamese letters (Latin
// Extended-A and -B, Latin Extended Additional) pair a capital with the small letter after it.
constexpr char32_t vietnamese_upper(char32_t c) {
    if (is_ascii_lower(c)) return c - (U'a' - U'A');
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == U'ư') return U'Ư';
    if (((c >= 0x100 && c <= 0x1B0) || (c >= 0x1EA0 && c <= 0x1EFF)) && (c & 1) != 0) return c - 1;
    return c;
}

// The lower-case form of a base a to z with a mark and a tone.
constexpr char32_t small_form(char32_t base, std::uint8_t mark, std::uint8_t tone) {
    char32_t c = with_mark(base, mark);
    if (tone >= 1 && tone <= 5) {
        for (const ToneRow& row : TONES) {
            if (row.forms[0] == c) return row.forms[tone];
        }
    }
    return c;
}

constexpr RenderTable make_rendered() {
    RenderTable out{};
    for (std::size_t mark = 0; mark < MARK_COUNT; ++mark) {
        for (std::size_t i = 0; i < 26; ++i) {
            for (std::size_t tone = 0; tone < TONE_COUNT; ++tone) {
                const char32_t c = small_form(static_cast<char32_t>(U'a' + i),
                                              static_cast<std::uint8_t>(mark),
                                              static_cast<std::uint8_t>(tone));
                out[0][mark][i][tone] = c;
                out[1][mark][i][tone] = vietnamese_upper(c);
            }
        }
    }
    return out;
}

}  // namespace

void Letter::set_beyond_ascii(char32_t c) {
    const std::u32string full = unicode::to_lower_full(c);
    base = full.size() == 1 ? full[0] : c;
    upper = unicode::is_uppercase(c);
    // Some capitals do not come back from their lower case (Kelvin sign, titlecase digraphs, the
    // capital sharp s). Such a letter keeps the typed character itself, so that a word taken
    // literally is shown exactly as it was typed.
    if (render(0) != c) {
        base = c;
        upper = false;
    }
}

std::optional<std::pair<Letter, std::uint8_t>> Letter::parse(char32_t c) {
    if (is_ascii_lower(c) || is_ascii_upper(c)) return std::pair{Letter(c), std::uint8_t{0}};
    if (c < 0x80) return std::nullopt;
    const char32_t lower = unicode::to_lower(c);
    const bool upper = lower != c;
    for (const ToneRow& row : TONES) {
        for (std::uint8_t tone = 0; tone < 6; ++tone) {
            if (row.forms[tone] != lower) continue;
            Letter l;
            l.base = row.base;
            l.mark = row.mark;
            l.upper = upper;
            if (l.render(tone) != c) return std::nullopt;
            return std::pair{l, tone};
        }
    }
    if (lower == U'đ') {
        Letter l;
        l.base = U'd';
        l.mark = Stroke;
        l.upper = upper;
        if (l.render(0) != c) return std::nullopt;
        return std::pair{l, std::uint8_t{0}};
    }
    return std::nullopt;
}

constexpr RenderTable RENDERED = make_rendered();

char32_t Letter::render_other(std::uint8_t tone) const {
    char32_t c = with_mark(base, mark);
    if (tone >= 1 && tone <= 5) {
        for (const ToneRow& row : TONES) {
            if (row.forms[0] == c) {
                c = row.forms[tone];
                break;
            }
        }
    }
    return upper ? upper_of(c) : c;
}


std::u32string plain_text(std::span<const Letter> letters) {
    std::u32string out;
    out.reserve(letters.size());
    for (const Letter& l : letters) out += l.plain();
    return out;
}

bool plain_equals(std::span<const Letter> letters, std::u32string_view plain) {
    if (letters.size() != plain.size()) return false;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (letters[i].plain() != plain[i]) return false;
    }
    return true;
}

}  // namespace lurvin_core::letter
