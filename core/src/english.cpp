#include "lurvin_core/english.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace lurvin_core::english {
namespace {

// Sorted by bytes for binary search; a test keeps them sorted and unique.
constexpr std::string_view DOUBLE_LETTER[] = {
    "bass", "boss", "buff",  "chess", "cuff", "guess", "hiss", "huff", "kiss",
    "lass", "less", "loss",  "mass",  "mess", "miss",  "moss", "muff", "pass",
    "puff", "purr", "quaff", "riff",  "ruff", "sass",  "tiff", "toss",
};

// English words whose Telex keys also spell a Vietnamese syllable.
constexpr std::string_view AMBIGUOUS[] = {
    "away",  "bar",  "best", "boost", "boots", "bore",  "born",  "box",   "busy", "chest", "coast",
    "cost",  "does", "door", "doors", "down",  "dust",  "goes",  "gui",   "has",  "her",   "here",
    "hero",  "hers", "his",  "horn",  "horse", "hose",  "host",  "how",   "if",   "is",    "keen",
    "lest",  "list", "loom", "lose",  "loser", "low",   "major", "more",  "most", "must",  "nor",
    "norm",  "nose", "now",  "of",    "or",    "pair",  "past",  "pawn",  "peer", "per",   "perm",
    "pest",  "poor", "pore", "pose",  "post",  "queue", "room",  "rose",  "see",  "seem",  "seen",
    "sense", "sir",  "sofa", "soon",  "sore",  "tar",   "term",  "test",  "this", "those", "tore",
    "torn",  "town", "tree", "trust", "turn",  "turns", "us",    "var",   "vast", "verse", "vest",
    "virus", "visa", "war",  "was",   "worm",  "worn",  "worry", "wrong",
};

// Kept as typed when the English-words option is on.
constexpr std::string_view COMMON[] = {
    "air",   "arm",   "arms",  "away",  "bar",   "bee",   "beer",  "bees",  "best",  "bias",
    "boar",  "boast", "boo",   "boom",  "boost", "boots", "bore",  "born",  "bow",   "box",
    "bus",   "bust",  "busy",  "cast",  "chair", "chaos", "chaps", "charm", "cheer", "chef",
    "chest", "chips", "choir", "chore", "chose", "coast", "cost",  "dawn",  "days",  "deed",
    "deem",  "deer",  "disc",  "does",  "doom",  "door",  "doors", "dose",  "down",  "dust",
    "eerie", "ex",    "gas",   "gasp",  "geese", "gist",  "goes",  "goof",  "gown",  "gui",
    "harm",  "has",   "her",   "here",  "hero",  "hers",  "his",   "hoax",  "honor", "horn",
    "horse", "hose",  "host",  "how",   "if",    "is",    "keen",  "last",  "lax",   "lens",
    "lest",  "liar",  "list",  "loaf",  "loom",  "lose",  "loser", "lost",  "lots",  "low",
    "lux",   "major", "mix",   "moor",  "more",  "most",  "must",  "nest",  "noon",  "nor",
    "norm",  "nose",  "now",   "of",    "or",    "own",   "ox",    "oxen",  "pair",  "past",
    "pawn",  "peer",  "per",   "perm",  "pest",  "poor",  "pore",  "pose",  "post",  "puree",
    "quest", "queue", "rasp",  "rest",  "roar",  "roast", "roof",  "room",  "rose",  "row",
    "rust",  "see",   "seem",  "seen",  "sense", "sir",   "sofa",  "soon",  "sore",  "sworn",
    "tar",   "tax",   "taxi",  "tee",   "teens", "tense", "term",  "test",  "thee",  "this",
    "those", "thus",  "too",   "tore",  "torn",  "town",  "tree",  "trust", "tryst", "turn",
    "turns", "us",    "var",   "vary",  "vast",  "verse", "vest",  "vex",   "virus", "visa",
    "vow",   "war",   "was",   "wax",   "worm",  "worn",  "worry", "worst", "wrong",
};

static_assert(std::size(DOUBLE_LETTER) == 26 && std::size(AMBIGUOUS) == 96 &&
              std::size(COMMON) == 179);

// A word of up to eight ASCII letters packed into one integer, a byte per letter from the
// first one down, lower case; the integers sort as the words do by bytes. Every list word
// packs; a word that does not (too long, or anything but a letter) is in no list.
using Packed = std::uint64_t;
constexpr Packed NOT_A_WORD = ~Packed{0};
constexpr std::size_t MAX_PACKED = 8;

constexpr Packed pack(std::u32string_view word) {
    if (word.empty() || word.size() > MAX_PACKED) return NOT_A_WORD;
    Packed p = 0;
    for (const char32_t k : word) {
        // Setting the bit of 0x20 lowers A to Z, keeps a to z, and takes no other character
        // into a to z.
        const char32_t c = k | 0x20;
        if (c < U'a' || c > U'z') return NOT_A_WORD;
        p = (p << 8) | c;
    }
    return p << (8 * (MAX_PACKED - word.size()));
}

constexpr Packed pack(std::string_view entry) {
    char32_t buf[MAX_PACKED] = {};
    if (entry.size() > MAX_PACKED) return NOT_A_WORD;
    for (std::size_t i = 0; i < entry.size(); ++i) buf[i] = static_cast<unsigned char>(entry[i]);
    return pack(std::u32string_view(buf, entry.size()));
}

template <std::size_t N>
constexpr std::array<Packed, N> packed(const std::string_view (&list)[N]) {
    std::array<Packed, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = pack(list[i]);
    return out;
}

// Strictly ascending, so that a binary search finds every word.
template <std::size_t N>
constexpr bool ascending(const std::array<Packed, N>& list) {
    for (std::size_t i = 0; i < N; ++i) {
        if (list[i] == NOT_A_WORD || (i > 0 && list[i - 1] >= list[i])) return false;
    }
    return true;
}

// The five low bits of a character: 1 to 26 for the letters a to z in either case. Other
// characters share these values with letters, which only lets more words through to the search.
constexpr std::size_t low_bits(char32_t c) {
    return c & 31;
}

// A bit set per length and letter: for each, a bit per letter that goes with it, letters taken
// by their low bits.
using LetterPairs = std::array<std::array<std::uint32_t, 32>, MAX_PACKED + 1>;

// A list of packed words, ascending, and the first two and last two letters of its words by
// length: nearly every word of a Vietnamese line is told from every list word by its length,
// first two and last two letters, without a search (the first two alone leave about one word in
// five, as many Telex keys begin like an English word).
template <std::size_t N>
struct List {
    std::array<Packed, N> words;
    // [length][first letter]: a bit per second letter. Every list word has two letters or more.
    LetterPairs starts;
    // [length][last letter]: a bit per letter before it.
    LetterPairs ends;
};

template <std::size_t N>
constexpr List<N> list_of(const std::string_view (&words)[N]) {
    List<N> out{packed(words), {}, {}};
    for (const std::string_view w : words) {
        const std::size_t n = w.size();
        out.starts[n][low_bits(w[0])] |= 1u << low_bits(w[1]);
        out.ends[n][low_bits(w[n - 1])] |= 1u << low_bits(w[n - 2]);
    }
    return out;
}

template <std::size_t N>
constexpr bool two_letters_or_more(const std::string_view (&words)[N]) {
    return std::all_of(std::begin(words), std::end(words),
                       [](std::string_view w) { return w.size() >= 2; });
}
static_assert(two_letters_or_more(DOUBLE_LETTER) && two_letters_or_more(AMBIGUOUS) &&
              two_letters_or_more(COMMON));

constexpr auto DOUBLE_LETTER_LIST = list_of(DOUBLE_LETTER);
constexpr auto AMBIGUOUS_LIST = list_of(AMBIGUOUS);
constexpr auto COMMON_LIST = list_of(COMMON);
static_assert(ascending(DOUBLE_LETTER_LIST.words) && ascending(AMBIGUOUS_LIST.words) &&
              ascending(COMMON_LIST.words));

// A bisection whose steps are fixed by the list's length and whose halves are chosen without a
// branch: the words of a line give the processor nothing to predict.
template <std::size_t N>
bool listed(const List<N>& list, std::u32string_view word) {
    const std::size_t n = word.size();
    if (n < 2 || n > MAX_PACKED) return false;
    if (((list.starts[n][low_bits(word[0])] >> low_bits(word[1])) & 1) == 0 ||
        ((list.ends[n][low_bits(word[n - 1])] >> low_bits(word[n - 2])) & 1) == 0) {
        return false;
    }
    const Packed p = pack(word);
    const Packed* at = list.words.data();
    for (std::size_t n = N; n > 1; n -= n / 2) {
        at = at[n / 2] <= p ? at + n / 2 : at;
    }
    return *at == p;
}

}  // namespace

bool is_common(std::u32string_view word) {
    return listed(COMMON_LIST, word);
}
bool is_ambiguous(std::u32string_view word) {
    return listed(AMBIGUOUS_LIST, word);
}
bool is_double_letter(std::u32string_view word) {
    return listed(DOUBLE_LETTER_LIST, word);
}

std::span<const std::string_view> common_words() {
    return COMMON;
}
std::span<const std::string_view> ambiguous_words() {
    return AMBIGUOUS;
}
std::span<const std::string_view> double_letter_words() {
    return DOUBLE_LETTER;
}

}  // namespace lurvin_core::english
