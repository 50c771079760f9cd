#include "lurvin_core/english.hpp"

#include <algorithm>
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

constexpr char32_t ascii_lower(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// Byte order of the lower-cased word against an ASCII list entry; a character past ASCII sorts
// after every entry character, so it never matches.
int compare(std::u32string_view word, std::string_view entry) {
    const std::size_t n = std::min(word.size(), entry.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t a = ascii_lower(word[i]);
        const auto b = static_cast<char32_t>(static_cast<unsigned char>(entry[i]));
        if (a != b) return a < b ? -1 : 1;
    }
    if (word.size() == entry.size()) return 0;
    return word.size() < entry.size() ? -1 : 1;
}

template <std::size_t N>
bool listed(const std::string_view (&list)[N], std::u32string_view word) {
    const auto* it = std::lower_bound(
        std::begin(list), std::end(list), word,
        [](std::string_view e, std::u32string_view w) { return compare(w, e) > 0; });
    return it != std::end(list) && compare(word, *it) == 0;
}

}  // namespace

bool is_common(std::u32string_view word) {
    return listed(COMMON, word);
}
bool is_ambiguous(std::u32string_view word) {
    return listed(AMBIGUOUS, word);
}
bool is_double_letter(std::u32string_view word) {
    return listed(DOUBLE_LETTER, word);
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
