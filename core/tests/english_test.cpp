/*
 * Tests the English word lists and the functions that judge whether a word reads as Vietnamese or
 * English. The list tests run from one table that pairs each list with its lookup function and
 * expected size, so a slip in the data and a slip in the search both show up. The restore tests
 * are tables of inputs and answers: two functions judge a whole text, while english_double judges
 * one position within a run of keys.
 */
#include "lurvin_core/english.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "lurvin_core/restore.hpp"
#include "lurvin_core/text.hpp"

namespace english = lurvin_core::english;
namespace engine = lurvin_core::engine;

namespace {

// Widens byte by byte, which is right only for ASCII: a character of several UTF-8 bytes would
// turn into several wrong ones.
std::u32string wide(std::string_view ascii) {
    return {ascii.begin(), ascii.end()};
}

struct List {
    const char* name;
    std::span<const std::string_view> words;
    bool (*contains)(std::u32string_view);
    // Expected word count, kept by hand: adding or dropping a word in a list means changing its
    // number in LISTS too.
    std::size_t size;
};

const List LISTS[] = {
    {"common", english::common_words(), english::is_common, 179},
    {"ambiguous", english::ambiguous_words(), english::is_ambiguous, 96},
    {"double letter", english::double_letter_words(), english::is_double_letter, 26},
};

}  // namespace

TEST(EnglishLists, SortedUniqueLowerCaseAndEveryWordFound) {
    for (const List& l : LISTS) {
        EXPECT_EQ(l.words.size(), l.size) << l.name;
        // adjacent_find looks for a neighbour pair whose left word is greater than or equal to the
        // right one, so a duplicate fails here just as a wrong order does.
        EXPECT_TRUE(std::adjacent_find(l.words.begin(), l.words.end(), std::greater_equal<>()) ==
                    l.words.end())
            << l.name << " must be strictly ascending for the binary search";
        for (std::string_view w : l.words) {
            EXPECT_TRUE(std::all_of(w.begin(), w.end(), [](char c) {
                return c >= 'a' && c <= 'z';
            })) << w;
            EXPECT_TRUE(l.contains(wide(w))) << l.name << ": " << w;
            // A longer word that begins with a listed one is not listed.
            const std::string longer = std::string(w) + "z";
            // This holds only while no list has both a word and that word plus "z"; adding such a
            // pair would fail here although the lookup works.
            EXPECT_FALSE(l.contains(wide(longer))) << l.name << ": " << longer;
        }
    }
}

TEST(EnglishLists, Membership) {
    struct Case {
        std::u32string_view word;
        bool common, ambiguous, double_letter;
    };
    // The lists overlap, so the three answers are independent: "this" is both common and
    // ambiguous. Case is ignored, but a word with one foreign character must miss, even where
    // folding case by bit tricks could make it look like a letter.
    const Case cases[] = {
        {U"this", true, true, false},    {U"THIS", true, true, false},
        {U"This", true, true, false},    {U"box", true, true, false},
        {U"air", true, false, false},    {U"wrong", true, true, false},
        {U"pass", false, false, true},   {U"Pass", false, false, true},
        {U"toss", false, false, true},   {U"bass", false, false, true},
        {U"check", false, false, false}, {U"th", false, false, false},
        {U"", false, false, false},      {U"thí", false, false, false},
        {U"thisé", false, false, false}, {U"a", false, false, false},
        {U"zzzz", false, false, false},  {U"the", false, false, false},
        // Characters that share their low bits with letters: "ų" and "3" with "s", "4" with
        // "t", "@" with none.
        {U"thių", false, false, false},  {U"thi3", false, false, false},
        {U"4his", false, false, false},  {U"pa3s", false, false, false},
        {U"th@s", false, false, false},  {U"tHiS", true, true, false},
    };
    for (const Case& c : cases) {
        const std::string name = lurvin_core::text::to_utf8(c.word);
        EXPECT_EQ(english::is_common(c.word), c.common) << "common: " << name;
        EXPECT_EQ(english::is_ambiguous(c.word), c.ambiguous) << "ambiguous: " << name;
        EXPECT_EQ(english::is_double_letter(c.word), c.double_letter) << "double letter: " << name;
    }
}

TEST(RestoreTests, IsVietnamese) {
    // Tone and final consonant are judged together: a syllable ending in "c" takes only the acute
    // or dot-below tone, so "tiếc" passes and "tiềc" fails. "HĐND" has no vowel and passes as a
    // capital abbreviation.
    const std::pair<std::u32string_view, bool> cases[] = {
        {U"nghiệm", true},
        {U"thí", true},
        {U"Việt", true},
        {U"NGHIỆM", true},
        {U"người", true},
        {U"thi", true},
        {U"a", true},
        {U"HĐND", true},
        {U"tét", true},
        {U"bánh", true},
        {U"tiê", false},
        {U"tiếc", true},
        {U"tiềc", false},
        {U"file", false},
        {U"check", false},
        {U"this", false},
        {U"email", false},
        {U"ñam", false},
        {U"việt!", false},
        {U"ofer", false},
        {U"cofee", false},
        {U"isso", false},
        {U"pas", false},
        {U"nguwoi", false},
        // the horn of "ưo" is repaired before the check, as typing does
        {U"thưo", true},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(engine::is_vietnamese(text), expected) << lurvin_core::text::to_utf8(text);
    }
    // Longer than any syllable or capital abbreviation.
    EXPECT_FALSE(engine::is_vietnamese(U"aaaaaaaaaaaaaaaaaaaa"));
}

TEST(RestoreTests, IsEnglishEvidence) {
    // Listed words win over the general conditions: "is" passes with two letters and "THIS" passes
    // in capitals, whereas "ab" is too short and "FILE" has no lower-case letter. "xyz" passes
    // because y counts as a vowel.
    const std::pair<std::u32string_view, bool> cases[] = {
        // ambiguous words and "the", in any case
        {U"this", true},
        {U"THIS", true},
        {U"is", true},
        {U"of", true},
        {U"the", true},
        {U"THE", true},
        // a lower-case letter, a vowel, 3 characters, no syllable
        {U"check", true},
        {U"file", true},
        {U"email", true},
        {U"Windows", true},
        {U"xyz", true},
        {U"nghieem", true},
        // Vietnamese syllables, short words, words without vowels, capitals only
        {U"sinh", false},
        {U"thi", false},
        {U"ab", false},
        {U"nth", false},
        {U"HDDD", false},
        {U"DVD", false},
        {U"FILE", false},
        // anything but ASCII letters
        {U"thí", false},
        {U"file.", false},
        {U"x2y", false},
        {U"", false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(engine::is_english_evidence(text), expected) << lurvin_core::text::to_utf8(text);
    }
}

TEST(RestoreTests, EnglishDouble) {
    struct Case {
        std::u32string_view keys;
        // Index of the second letter of the pair, not the first.
        std::size_t i;
        bool expected;
    };
    // In "offer", index 2 is the second f and the e after it makes the answer true; in "cuff",
    // index 3 has nothing after it, so the answer is false. A final "s" may follow the pair, as in
    // "cuffs", but not "sx". An index past the end, such as 9 in "offer" or 0 in an empty text,
    // must answer false.
    const Case cases[] = {
        {U"offer", 2, true},  {U"coffee", 3, true}, {U"cuffs", 3, true},  {U"cuffsx", 3, false},
        {U"cuff", 3, false},  {U"errors", 2, true}, {U"err", 2, false},   {U"erry", 2, true},
        {U"erst", 2, false},  {U"isso", 2, true},   {U"lesson", 3, true}, {U"tesst", 3, false},
        {U"issho", 2, false}, {U"ISSO", 2, true},   {U"OFFER", 2, true},  {U"dtdd", 3, false},
        {U"aaa", 2, false},   {U"offer", 9, false}, {U"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::english_double(c.keys, c.i), c.expected)
            << lurvin_core::text::to_utf8(c.keys) << " at " << c.i;
    }
}
