#include "lurvin_core/spell.hpp"

#include "lurvin_core/inlining.hpp"
#include "lurvin_core/syllable.hpp"

#include <algorithm>
#include <array>
#include <atomic>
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

using known_words::MAX_LETTERS;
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

// letter_code of every base a to z with every mark, and a last column of zeros for any other
// base.
constexpr std::size_t MARKS = 5;
constexpr std::size_t BASES = 27;
constexpr auto LETTER_CODES = [] {
    std::array<std::uint8_t, MARKS * BASES> out{};
    for (std::size_t mark = 0; mark < MARKS; ++mark) {
        for (std::size_t i = 0; i + 1 < BASES; ++i) {
            Letter l;
            l.base = static_cast<char32_t>(U'a' + i);
            l.mark = static_cast<std::uint8_t>(mark);
            out[mark * BASES + i] = static_cast<std::uint8_t>(letter_code(l.plain()));
        }
    }
    return out;
}();

// letter_code of the letter's plain form, by table and without a branch (a mark no base can
// show leaves the plain form as it is, as no mark does).
constexpr Code letter_code(const Letter& l) {
    const std::uint32_t i = l.base - U'a';  // wraps to a large value below "a"
    const std::size_t column = i < BASES - 1 ? i : BASES - 1;
    const std::size_t row = l.mark < MARKS ? l.mark : 0;
    return LETTER_CODES[row * BASES + column];
}

// The same as text_code of the letters' plain text, without building it. Most parts are one or
// two letters: the loop has no other exit.
Code part_code(Letters letters) {
    if (letters.size() > MAX_PART) return NO_PART;
    Code code = 0;
    bool known = true;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Code c = letter_code(letters[i]);
        known &= c != 0;
        code |= c << (6 * i);
    }
    return known ? code : NO_PART;
}

// What a part of a syllable may be, as bits: the spelling tables merged into one, and what the
// parts ask of each other, so that the check compares bits rather than spellings.
using Kinds = std::uint16_t;
enum : Kinds {
    InInitials = 1,
    InPrefixes = 2,  // an initial or a beginning of one ("n" and "ng" of "ngh", "q" of "qu")
    InNuclei = 4,
    InOpenNuclei = 8,
    InClosedNuclei = 16,
    InFinals = 32,
    InStopFinals = 64,
    // c/k, g/gh and ng/ngh are chosen by the vowel that follows.
    BeforeFront = 128,  // an initial only before e, ê, i, y: k, gh, ngh
    BeforeBack = 256,   // an initial never before them: c, ng
    NotBeforeE = 512,   // g, never before e, ê
    StartsFront = 1024,  // a nucleus beginning with e, ê, i or y
    StartsE = 2048,      // ... with e or ê
    // ch and nh follow only a nucleus ending in a, i, y or ê.
    AfterAiye = 4096,
    EndsAiye = 8192,
};

// Every code of the tables, with what it may be, in a small open-addressing hash table: one
// lookup per part, in place of a scan of each table.
struct Slot {
    Code code = NO_PART;
    Kinds kinds = 0;
};
constexpr std::size_t TABLE_BITS = 8;
constexpr std::size_t TABLE_MASK = (std::size_t{1} << TABLE_BITS) - 1;

constexpr std::size_t slot_of(Code code) {
    return static_cast<std::size_t>((code * 0x9E3779B1u) >> (32 - TABLE_BITS));
}

struct Table {
    std::array<Slot, std::size_t{1} << TABLE_BITS> slots{};
    bool usable = true;  // every text has a code, and no table lists one twice

    constexpr void add(Text t, Kinds kind) {
        const Code code = text_code(t);
        if (code == NO_PART) {
            usable = false;
            return;
        }
        std::size_t i = slot_of(code);
        while (slots[i].code != NO_PART && slots[i].code != code) i = (i + 1) & TABLE_MASK;
        if (slots[i].code == code && (slots[i].kinds & kind) != 0 && kind != InPrefixes) {
            usable = false;
        }
        slots[i].code = code;
        slots[i].kinds |= kind;
    }
    template <std::size_t N>
    constexpr void add_all(const Text (&table)[N], Kinds kind) {
        for (Text t : table) add(t, kind);
    }
    // Adds what a listed part asks of its neighbours, or offers them.
    constexpr void add_demand(Text t, Kinds kind) {
        std::size_t i = slot_of(text_code(t));
        while (slots[i].code != text_code(t)) i = (i + 1) & TABLE_MASK;
        slots[i].kinds |= kind;
    }
};

constexpr bool one_of(char32_t c, std::u32string_view set) { return set.find(c) != set.npos; }

constexpr Table make_table() {
    Table t;
    t.add_all(INITIALS, InInitials);
    for (Text initial : INITIALS) {
        for (std::size_t len = 0; len <= initial.size(); ++len) {
            t.add(initial.substr(0, len), InPrefixes);
        }
    }
    t.add_all(NUCLEI, InNuclei);
    t.add_all(OPEN_NUCLEI, InOpenNuclei);
    t.add_all(CLOSED_NUCLEI, InClosedNuclei);
    t.add_all(FINALS, InFinals);
    t.add_all(STOP_FINALS, InStopFinals);
    for (Text initial : {U"k", U"gh", U"ngh"}) t.add_demand(initial, BeforeFront);
    for (Text initial : {U"c", U"ng"}) t.add_demand(initial, BeforeBack);
    t.add_demand(U"g", NotBeforeE);
    for (Text nucleus : NUCLEI) {
        if (one_of(nucleus.front(), U"eêiy")) t.add_demand(nucleus, StartsFront);
        if (one_of(nucleus.front(), U"eê")) t.add_demand(nucleus, StartsE);
        if (one_of(nucleus.back(), U"aiyê")) t.add_demand(nucleus, EndsAiye);
    }
    for (Text final_ : {U"ch", U"nh"}) t.add_demand(final_, AfterAiye);
    return t;
}

constexpr Table TABLE = make_table();
static_assert(TABLE.usable);

// The tables a part's code is listed in, from the hash table; none for NO_PART.
constexpr Kinds hashed_kinds_of(Code code) {
    if (code == NO_PART) return 0;
    for (std::size_t i = slot_of(code);; i = (i + 1) & TABLE_MASK) {
        if (TABLE.slots[i].code == code) return TABLE.slots[i].kinds;
        if (TABLE.slots[i].code == NO_PART) return 0;
    }
}

// Parts of up to two letters, nearly all of them, are looked up directly by their code.
constexpr std::size_t SHORT_CODES = std::size_t{1} << 12;
constexpr auto SHORT_KINDS = [] {
    std::array<Kinds, SHORT_CODES> out{};
    for (std::size_t code = 0; code < SHORT_CODES; ++code) {
        out[code] = hashed_kinds_of(static_cast<Code>(code));
    }
    return out;
}();

// The tables a part's code is listed in; none for NO_PART.
constexpr Kinds kinds_of(Code code) {
    return code < SHORT_CODES ? SHORT_KINDS[code] : hashed_kinds_of(code);
}

constexpr Code Q = text_code(U"q");
constexpr Code U_ = text_code(U"u");

bool is_ascii_base(const Letter& l) { return l.base >= U'a' && l.base <= U'z'; }
constexpr bool is_a_to_z(char32_t c) { return c >= U'a' && c <= U'z'; }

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


// A syllable's three parts by their codes (NO_PART for a part of more than three letters).
struct Parts {
    Code initial, nucleus, final_;
    std::size_t nucleus_size, final_size;
    bool well_formed;

};

Parts split(Letters letters, const syllable::Syllable& s) {
    const std::size_t b = s.vowel_begin;
    const std::size_t e = s.vowel_end;
    return {part_code(letters.first(b)), part_code(letters.subspan(b, e - b)),
            part_code(letters.subspan(e)), e - b, letters.size() - e, s.well_formed};
}

// The codes of parts of 0 to MAX_PART letters.
constexpr std::array<Code, MAX_PART + 1> PART_MASKS = {0, 077, 07777, 0777777};

// The same out of the packed codes of the letters.
Parts split(LetterCodes codes, const syllable::Syllable& s) {
    const auto part = [codes](std::size_t from, std::size_t to) {
        const std::size_t size = to - from;
        if (size > MAX_PART) return NO_PART;
        return static_cast<Code>(codes >> (6 * from)) & PART_MASKS[size];
    };
    const std::size_t b = s.vowel_begin;
    const std::size_t e = s.vowel_end;
    return {part(0, b), part(b, e), part(e, s.len), e - b, s.len - e, s.well_formed};
}


// The grade of letters of at most MAX_CAPITAL_LETTERS, every base a to z, split into `p`.
LURVIN_INLINE(always_inline) inline int grade(const Parts& p, Letters letters, std::uint8_t tone) {
    // Whether the word may be a capital abbreviation: looked at only on the way to a failure.
    const auto capital = [&] { return is_capital_candidate(letters, tone); };
    const auto fail = [&] { return capital() ? NotValid : Impossible; };

    if (!p.well_formed) return fail();

    if (p.nucleus_size == 0) {
        // Without a vowel the whole word is the initial.
        if ((kinds_of(p.initial) & InPrefixes) != 0 || has_stroke_d(letters)) return Valid;
        return letters.size() < 4 || capital() ? NotValid : Impossible;
    }

    // A q without the u of "qu" before a vowel: only "qu" itself, on its way to "qua", "quy"...
    if (p.initial == Q) {
        return p.nucleus == U_ && tone == 0 && p.final_size == 0 ? Valid : fail();
    }
    const Kinds initial_kinds = kinds_of(p.initial);
    if ((initial_kinds & InInitials) == 0) return fail();
    const Kinds final_kinds = kinds_of(p.final_);
    if (p.final_size != 0 && (final_kinds & InFinals) == 0) return fail();
    if (p.nucleus_size > 3) return fail();
    const Kinds nucleus_kinds = kinds_of(p.nucleus);
    if ((nucleus_kinds & InNuclei) == 0) return NotValid;

    if (p.final_size != 0) {
        if ((nucleus_kinds & InOpenNuclei) != 0) return NotValid;
        const bool stop = (final_kinds & InStopFinals) != 0;
        if (stop && (tone == 2 || tone == 3 || tone == 4)) return NotValid;
        if ((final_kinds & AfterAiye) != 0 && (nucleus_kinds & EndsAiye) == 0) return NotValid;
    }

    const bool front = (nucleus_kinds & StartsFront) != 0;
    if ((initial_kinds & BeforeFront) != 0 && !front) return NotValid;
    if ((initial_kinds & BeforeBack) != 0 && front) return NotValid;
    if ((initial_kinds & NotBeforeE) != 0 && (nucleus_kinds & StartsE) != 0) return NotValid;
    return Valid;
}

}  // namespace

int check(std::span<const Letter> letters, std::uint8_t tone) {
    return check(letters, syllable::parse(letters), tone);
}

int check(std::span<const Letter> letters, const syllable::Syllable& s, std::uint8_t tone) {
    if (letters.size() > MAX_CAPITAL_LETTERS) return Impossible;
    if (letters.size() > MAX_LETTERS && !is_capital_candidate(letters, tone)) return Impossible;
    if (!std::all_of(letters.begin(), letters.end(), is_ascii_base)) return Impossible;
    return grade(split(letters, s), letters, tone);
}

namespace {

// Builds the table of known words: grades each word in every tone, and keeps only grades that
// hold in capitals as well, so that a word found there is graded as the long way would.
class KnownWords {
public:
    KnownWords() {
        for (Text initial : INITIALS) {
            for (Text nucleus : NUCLEI) {
                add_syllables(initial, nucleus, true);
                if (!std::all_of(nucleus.begin(), nucleus.end(), is_a_to_z)) {
                    add_syllables(initial, nucleus, false);
                }
            }
        }
        known_words::slots.store(slots_.data(), std::memory_order_release);
    }

private:
    // The syllables of `initial` and `nucleus` (its vowels' marks kept or not) with every final
    // or none, and their beginnings.
    void add_syllables(Text initial, Text nucleus, bool marks) {
        std::array<Letter, 8> letters{};  // the longest initial, nucleus and final
        std::size_t n = 0;
        const auto append = [&](Text part, bool keep_marks) {
            for (char32_t c : part) {
                Letter l = Letter::parse(c)->first;
                if (!keep_marks) l.mark = letter::NoMark;
                letters[n++] = l;
            }
        };
        append(initial, true);
        append(nucleus, marks);
        const std::size_t open = n;
        for (std::size_t len = 1; len <= open; ++len) add(std::span(letters.data(), len));
        for (Text final_ : FINALS) {
            n = open;
            append(final_, true);
            for (std::size_t len = open + 1; len <= n && len <= MAX_LETTERS; ++len) {
                add(std::span(letters.data(), len));
            }
        }
    }

    void add(Letters letters) {
        const syllable::Syllable s = syllable::parse(letters);
        const std::optional<LetterCodes> codes = letter_codes(letters);
        if (!s.well_formed || !codes) return;
        const std::uint64_t key = known_words::key_of(*codes, s);
        std::size_t i = known_words::slot_of(key);
        while (slots_[i] != 0) {
            if ((slots_[i] & known_words::KEY_MASK) == key) return;
            i = (i + 1) & (known_words::SLOTS - 1);
        }
        std::uint64_t slot = key;
        for (std::uint8_t tone = 0; tone < 6; ++tone) {
            const int g = check_long(letters, s, *codes, tone);
            const std::uint64_t known = g == Valid ? 1 : g == NotValid ? 2 : 0;
            slot |= known << (known_words::GRADES_SHIFT + 2 * tone);
        }
        slots_[i] = slot;
    }

    std::array<std::uint64_t, known_words::SLOTS> slots_{};
};

// Built when the program starts, before any key. Until then (another table built at the start
// might ask) every word is graded the long way.
const KnownWords KNOWN_WORDS;

}  // namespace

std::atomic<const std::uint64_t*> known_words::slots{nullptr};

int check_long(std::span<const Letter> letters, const syllable::Syllable& s, LetterCodes codes,
               std::uint8_t tone) {
    if (letters.size() > MAX_LETTERS && !is_capital_candidate(letters, tone)) return Impossible;
    return grade(split(codes, s), letters, tone);
}

std::uint8_t marked_code_of(const Letter& l) { return static_cast<std::uint8_t>(letter_code(l)); }

std::optional<LetterCodes> letter_codes(std::span<const Letter> letters) {
    if (letters.size() > CODED_LETTERS) return std::nullopt;
    LetterCodes codes = 0;
    bool known = true;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const Code c = letter_code(letters[i]);
        known &= c != 0;
        codes |= LetterCodes{c} << (6 * i);
    }
    if (!known) return std::nullopt;
    return codes;
}

bool is_complete(std::span<const Letter> letters, std::uint8_t tone) {
    return is_complete(letters, syllable::parse(letters), tone);
}

namespace {

bool is_complete(const Parts& p, std::uint8_t tone) {
    if (p.nucleus_size == 0) return true;
    if (p.initial == Q) return false;
    if (p.final_size != 0) return (kinds_of(p.final_) & InStopFinals) == 0 || tone == 1 || tone == 5;
    return (kinds_of(p.nucleus) & InClosedNuclei) == 0;
}

}  // namespace

bool is_complete(std::span<const Letter> letters, const syllable::Syllable& s, std::uint8_t tone) {
    return is_complete(split(letters, s), tone);
}

bool is_complete(const syllable::Syllable& s, LetterCodes codes, std::uint8_t tone) {
    return is_complete(split(codes, s), tone);
}

bool is_nucleus(std::span<const Letter> letters) {
    return (kinds_of(part_code(letters)) & InNuclei) != 0;
}

bool is_caps_stroke_abbrev(std::span<const Letter> letters, std::uint8_t tone) {
    return is_capital_candidate(letters, tone) && has_stroke_d(letters);
}

}  // namespace lurvin_core::spell
