#include "lurvin_core/spell.hpp"

#include "lurvin_core/syllable.hpp"

#include <algorithm>
#include <string_view>

namespace lurvin_core::spell {
namespace {

using Text = std::u32string_view;

constexpr Text INITIALS[] = {
    U"",  U"b",  U"c",  U"ch", U"d",  U"đ", U"g",  U"gh",  U"gi", U"h", U"k",  U"kh", U"l",  U"m",
    U"n", U"ng", U"ngh", U"nh", U"p", U"ph", U"qu", U"r",  U"s",  U"t", U"th", U"tr", U"v", U"x",
};

constexpr Text NUCLEI[] = {
    U"a",   U"ă",   U"â",   U"e",   U"ê",   U"i",   U"o",   U"ô",   U"ơ",   U"u",   U"ư",
    U"y",   U"ai",  U"ao",  U"au",  U"ay",  U"âu",  U"ây",  U"eo",  U"êu",  U"ia",  U"iê",
    U"iu",  U"oa",  U"oă",  U"oe",  U"oi",  U"ôi",  U"ơi",  U"oo",  U"ua",  U"uâ",  U"uê",
    U"ui",  U"uô",  U"uơ",  U"uy",  U"ưa",  U"ưi",  U"ươ",  U"ưo",  U"ưu",  U"yê",  U"iêu",
    U"oai", U"oay", U"oeo", U"uây", U"uôi", U"uya", U"uyê", U"uyu", U"ươi", U"ươu", U"yêu",
};

// Nuclei that never take a final consonant.
constexpr Text OPEN_NUCLEI[] = {
    U"ai",  U"ao",  U"au",  U"ay",  U"âu",  U"ây",  U"eo",  U"êu",  U"ia",  U"iu",
    U"oi",  U"ôi",  U"ơi",  U"ua",  U"ui",  U"uơ",  U"ưa",  U"ưi",  U"ưu",  U"iêu",
    U"oai", U"oay", U"oeo", U"uây", U"uôi", U"uya", U"uyu", U"ươi", U"ươu", U"yêu",
};

// Nuclei that cannot end a syllable without a final consonant.
constexpr Text CLOSED_NUCLEI[] = {
    U"ă", U"â", U"iê", U"yê", U"uô", U"ươ", U"ưo", U"oă", U"uâ", U"uyê",
};

constexpr Text FINALS[] = {U"c", U"m", U"n", U"p", U"t", U"ch", U"ng", U"nh"};
constexpr Text STOP_FINALS[] = {U"c", U"ch", U"p", U"t"};

static_assert(std::size(INITIALS) == 28 && std::size(NUCLEI) == 55 && std::size(OPEN_NUCLEI) == 30);

constexpr std::size_t MAX_LETTERS = 7;          // the longest syllable, "nghiêng"
constexpr std::size_t MAX_CAPITAL_LETTERS = 16;  // capital abbreviations may run longer

using Letters = std::span<const Letter>;

template <std::size_t N>
bool one_of(Letters letters, const Text (&table)[N]) {
    return std::any_of(std::begin(table), std::end(table), [&](Text t) { return letter::plain_equals(letters, t); });
}

bool is_ascii_base(const Letter& l) { return l.base >= U'a' && l.base <= U'z'; }

bool all_ascii_capitals(Letters letters) {
    return std::all_of(letters.begin(), letters.end(), [](const Letter& l) { return l.upper && is_ascii_base(l); });
}

// 2 to 16 capitals without tone: a word that may be an abbreviation rather than a syllable.
bool is_capital_candidate(Letters letters, std::uint8_t tone) {
    return letters.size() >= 2 && letters.size() <= MAX_CAPITAL_LETTERS && tone == 0 && all_ascii_capitals(letters);
}

bool has_stroke_d(Letters letters) {
    return std::any_of(letters.begin(), letters.end(), [](const Letter& l) { return l.plain() == U'đ'; });
}

// The plain letters are the beginning of one of the initials ("n" and "ng" of "ngh").
bool begins_an_initial(Letters letters) {
    return std::any_of(std::begin(INITIALS), std::end(INITIALS), [&](Text t) {
        return letters.size() <= t.size() && letter::plain_equals(letters, t.substr(0, letters.size()));
    });
}

bool is_front(char32_t c) { return c == U'e' || c == U'ê' || c == U'i' || c == U'y'; }

bool is_stop(Letters final_) { return one_of(final_, STOP_FINALS); }

struct Parts {
    Letters initial, nucleus, final_;
    bool well_formed;
};

Parts split(Letters letters) {
    const syllable::Syllable s = syllable::parse(letters);
    return {letters.first(s.vowel_begin), letters.subspan(s.vowel_begin, s.nucleus_size()),
            letters.subspan(s.vowel_end), s.well_formed};
}

}  // namespace

int check(std::span<const Letter> letters, std::uint8_t tone) {
    const bool capital = is_capital_candidate(letters, tone);
    const int fail = capital ? NotValid : Impossible;

    if (letters.size() > MAX_CAPITAL_LETTERS) return Impossible;
    if (letters.size() > MAX_LETTERS && !capital) return Impossible;
    if (!std::all_of(letters.begin(), letters.end(), is_ascii_base)) return Impossible;

    const Parts p = split(letters);
    if (!p.well_formed) return fail;

    if (p.nucleus.empty()) {
        if (begins_an_initial(letters) || has_stroke_d(letters)) return Valid;
        return letters.size() < 4 || capital ? NotValid : Impossible;
    }

    // A q without the u of "qu" before a vowel: only "qu" itself, on its way to "qua", "quy"...
    if (letter::plain_equals(p.initial, U"q")) {
        return letter::plain_equals(p.nucleus, U"u") && tone == 0 && p.final_.empty() ? Valid : fail;
    }
    if (!one_of(p.initial, INITIALS)) return fail;
    if (!p.final_.empty() && !one_of(p.final_, FINALS)) return fail;
    if (p.nucleus.size() > 3) return fail;
    if (!one_of(p.nucleus, NUCLEI)) return NotValid;

    if (!p.final_.empty()) {
        if (one_of(p.nucleus, OPEN_NUCLEI)) return NotValid;
        if (is_stop(p.final_) && (tone == 2 || tone == 3 || tone == 4)) return NotValid;
        if (letter::plain_equals(p.final_, U"ch") || letter::plain_equals(p.final_, U"nh")) {
            const char32_t last = p.nucleus.back().plain();
            if (last != U'a' && last != U'i' && last != U'y' && last != U'ê') return NotValid;
        }
    }

    // c/k, g/gh and ng/ngh are chosen by the vowel that follows.
    const bool front = is_front(p.nucleus.front().plain());
    const char32_t first = p.nucleus.front().plain();
    if (letter::plain_equals(p.initial, U"c") && front) return NotValid;
    if (letter::plain_equals(p.initial, U"k") && !front) return NotValid;
    if (letter::plain_equals(p.initial, U"g") && (first == U'e' || first == U'ê')) return NotValid;
    if (letter::plain_equals(p.initial, U"gh") && !front) return NotValid;
    if (letter::plain_equals(p.initial, U"ng") && front) return NotValid;
    if (letter::plain_equals(p.initial, U"ngh") && !front) return NotValid;
    return Valid;
}

bool is_complete(std::span<const Letter> letters, std::uint8_t tone) {
    const Parts p = split(letters);
    if (p.nucleus.empty()) return true;
    if (letter::plain_equals(p.initial, U"q")) return false;
    if (!p.final_.empty()) return !is_stop(p.final_) || tone == 1 || tone == 5;
    return !one_of(p.nucleus, CLOSED_NUCLEI);
}

bool is_caps_stroke_abbrev(std::span<const Letter> letters, std::uint8_t tone) {
    return is_capital_candidate(letters, tone) && has_stroke_d(letters);
}

}  // namespace lurvin_core::spell
