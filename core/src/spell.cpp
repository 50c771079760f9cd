#include "lurvin_core/spell.hpp"

#include "lurvin_core/syllable.hpp"

#include <algorithm>
#include <array>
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

// The spelling tables are searched on every keystroke, so a part of a syllable (initial,
// nucleus or final, at most three letters in any table) is packed into one integer: six bits a
// letter, from the first letter up, 0 for the empty part. A part that no table can hold (too
// long, or a letter outside the 33 of the alphabet) gets NO_PART, which matches nothing.
using Code = std::uint32_t;
constexpr Code NO_PART = ~Code{0};
constexpr std::size_t MAX_PART = 3;

// 1 to 26 for a to z, then ă â ê ô ơ ư đ; 0 for anything else.
constexpr Code letter_code(char32_t plain) {
    if (plain >= U'a' && plain <= U'z') return plain - U'a' + 1;
    constexpr char32_t MARKED[] = {U'ă', U'â', U'ê', U'ô', U'ơ', U'ư', U'đ'};
    for (std::size_t i = 0; i < std::size(MARKED); ++i) {
        if (MARKED[i] == plain) return static_cast<Code>(27 + i);
    }
    return 0;
}

constexpr Code text_code(Text t) {
    if (t.size() > MAX_PART) return NO_PART;
    Code code = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Code c = letter_code(t[i]);
        if (c == 0) return NO_PART;
        code |= c << (6 * i);
    }
    return code;
}

// The same as text_code of the letters' plain text, without building it.
Code part_code(Letters letters) {
    if (letters.size() > MAX_PART) return NO_PART;
    Code code = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Code c = letter_code(letters[i].plain());
        if (c == 0) return NO_PART;
        code |= c << (6 * i);
    }
    return code;
}

// A table of texts as its codes in ascending order, for a binary search.
template <std::size_t N>
constexpr std::array<Code, N> codes(const Text (&table)[N]) {
    std::array<Code, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = text_code(table[i]);
    std::sort(out.begin(), out.end());
    return out;
}

template <std::size_t N>
constexpr bool usable(const std::array<Code, N>& set) {
    for (std::size_t i = 0; i < N; ++i) {
        if (set[i] == NO_PART || (i > 0 && set[i - 1] == set[i])) return false;
    }
    return true;
}

// The initials and every beginning of one ("n" and "ng" of "ngh", "q" of "qu").
constexpr auto initial_prefixes() {
    std::array<Code, 2 * std::size(INITIALS)> all{};
    std::size_t n = 0;
    for (Text t : INITIALS) {
        for (std::size_t len = 0; len <= t.size(); ++len) {
            const Code c = text_code(t.substr(0, len));
            if (std::find(all.begin(), all.begin() + n, c) == all.begin() + n) all[n++] = c;
        }
    }
    std::sort(all.begin(), all.begin() + n);
    for (std::size_t i = n; i < all.size(); ++i) all[i] = NO_PART;  // padding, never searched
    return std::pair{all, n};
}

constexpr auto INITIAL_CODES = codes(INITIALS);
constexpr auto NUCLEUS_CODES = codes(NUCLEI);
constexpr auto OPEN_NUCLEUS_CODES = codes(OPEN_NUCLEI);
constexpr auto CLOSED_NUCLEUS_CODES = codes(CLOSED_NUCLEI);
constexpr auto FINAL_CODES = codes(FINALS);
constexpr auto STOP_FINAL_CODES = codes(STOP_FINALS);
constexpr auto PREFIXES = initial_prefixes();
static_assert(usable(INITIAL_CODES) && usable(NUCLEUS_CODES) && usable(OPEN_NUCLEUS_CODES) &&
              usable(CLOSED_NUCLEUS_CODES) && usable(FINAL_CODES) && usable(STOP_FINAL_CODES));

constexpr Code Q = text_code(U"q");
constexpr Code U_ = text_code(U"u");
constexpr Code C = text_code(U"c");
constexpr Code K = text_code(U"k");
constexpr Code G = text_code(U"g");
constexpr Code GH = text_code(U"gh");
constexpr Code NG = text_code(U"ng");
constexpr Code NGH = text_code(U"ngh");
constexpr Code CH = text_code(U"ch");
constexpr Code NH = text_code(U"nh");

// A scan without branches: the tables are a few dozen codes, which the compiler compares a
// vector at a time, cheaper than the mispredicted jumps of a binary search.
template <std::size_t N>
bool contains(const Code* set, Code code) {
    unsigned found = 0;
    for (std::size_t i = 0; i < N; ++i) found |= set[i] == code ? 1u : 0u;
    return found != 0;
}

template <std::size_t N>
bool one_of(Code code, const std::array<Code, N>& set) {
    return contains<N>(set.data(), code);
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
    const Code code = part_code(letters);
    return code != NO_PART && contains<PREFIXES.first.size()>(PREFIXES.first.data(), code);
}

bool is_front(char32_t c) { return c == U'e' || c == U'ê' || c == U'i' || c == U'y'; }

bool is_stop(Code final_) { return one_of(final_, STOP_FINAL_CODES); }

struct Parts {
    Letters initial, nucleus, final_;
    Code initial_code, nucleus_code, final_code;
    bool well_formed;
};

Parts split(Letters letters) {
    const syllable::Syllable s = syllable::parse(letters);
    const Letters initial = letters.first(s.vowel_begin);
    const Letters nucleus = letters.subspan(s.vowel_begin, s.nucleus_size());
    const Letters final_ = letters.subspan(s.vowel_end);
    return {initial,           nucleus,           final_,       part_code(initial),
            part_code(nucleus), part_code(final_), s.well_formed};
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
    if (p.initial_code == Q) {
        return p.nucleus_code == U_ && tone == 0 && p.final_.empty() ? Valid : fail;
    }
    if (!one_of(p.initial_code, INITIAL_CODES)) return fail;
    if (!p.final_.empty() && !one_of(p.final_code, FINAL_CODES)) return fail;
    if (p.nucleus.size() > 3) return fail;
    if (!one_of(p.nucleus_code, NUCLEUS_CODES)) return NotValid;

    if (!p.final_.empty()) {
        if (one_of(p.nucleus_code, OPEN_NUCLEUS_CODES)) return NotValid;
        if (is_stop(p.final_code) && (tone == 2 || tone == 3 || tone == 4)) return NotValid;
        if (p.final_code == CH || p.final_code == NH) {
            const char32_t last = p.nucleus.back().plain();
            if (last != U'a' && last != U'i' && last != U'y' && last != U'ê') return NotValid;
        }
    }

    // c/k, g/gh and ng/ngh are chosen by the vowel that follows.
    const bool front = is_front(p.nucleus.front().plain());
    const char32_t first = p.nucleus.front().plain();
    const Code initial = p.initial_code;
    if (initial == C && front) return NotValid;
    if (initial == K && !front) return NotValid;
    if (initial == G && (first == U'e' || first == U'ê')) return NotValid;
    if (initial == GH && !front) return NotValid;
    if (initial == NG && front) return NotValid;
    if (initial == NGH && !front) return NotValid;
    return Valid;
}

bool is_complete(std::span<const Letter> letters, std::uint8_t tone) {
    const Parts p = split(letters);
    if (p.nucleus.empty()) return true;
    if (p.initial_code == Q) return false;
    if (!p.final_.empty()) return !is_stop(p.final_code) || tone == 1 || tone == 5;
    return !one_of(p.nucleus_code, CLOSED_NUCLEUS_CODES);
}

bool is_caps_stroke_abbrev(std::span<const Letter> letters, std::uint8_t tone) {
    return is_capital_candidate(letters, tone) && has_stroke_d(letters);
}

}  // namespace lurvin_core::spell
