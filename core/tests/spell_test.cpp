/*
 * Checks the spelling rules in two ways. The first tests hold tables of words: `word` splits each
 * into letters and a tone, and the result of a `spell` function is compared with the value written
 * beside it. The last two need no such values: they generate letter lists and require the check on
 * packed codes to agree with the check on letters. A mistake shared by both would therefore show
 * only in the tables.
 */
#include "lurvin_core/spell.hpp"

#include "lurvin_core/dict.hpp"
#include "lurvin_core/syllable.hpp"
#include "lurvin_core/text.hpp"
#include "word.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using lurvin_core::letter::Letter;
using lurvin_test::word;
namespace spell = lurvin_core::spell;

namespace {


int check(std::u32string_view text) {
    const auto w = word(text);
    return spell::check(w.letters, w.tone);
}

}  // namespace

// Grade 0 does not mean finished: "tap" and "ng" get 0 as beginnings that can still grow. Capitals
// are judged more mildly, so "bcdf" is 2 but "BCDF" 1. That leniency ends after 16 letters, and a
// single small letter loses it, as in "ABCDEFGh".
TEST(SpellCheck, GradesSyllables) {
    const std::pair<std::u32string_view, int> cases[] = {
        // rhymes, tones on stop finals, open nuclei
        {U"tiêng", 0}, {U"tiếng", 0}, {U"tiềng", 0}, {U"tiềc", 1}, {U"tiếc", 0}, {U"anh", 0},
        {U"ônh", 1},   {U"aoc", 1},   {U"oac", 0},   {U"hoac", 0}, {U"hoặc", 0}, {U"hoằc", 1},
        {U"ich", 0},   {U"uych", 0},  {U"êch", 0},   {U"och", 1},  {U"người", 0}, {U"ươc", 0},
        {U"nghiêng", 0}, {U"khuya", 0}, {U"quyên", 0}, {U"uôiu", 2}, {U"ea", 1}, {U"oam", 0},
        {U"tấp", 0},   {U"tẫp", 1},   {U"tạp", 0},   {U"tap", 0},
        // c/k, g/gh, ng/ngh before front and back vowels
        {U"cai", 0},   {U"ce", 1},    {U"ke", 0},    {U"ka", 1},   {U"kha", 0},  {U"ghe", 0},
        {U"gha", 1},   {U"nge", 1},   {U"nghe", 0},  {U"ngha", 1}, {U"ngo", 0},  {U"ge", 1},
        {U"gê", 1},    {U"gi", 0},    {U"gin", 0},   {U"gia", 0},  {U"ghi", 0},  {U"ci", 1},
        // unknown parts
        {U"cla", 2},   {U"tam", 0},   {U"tab", 2},   {U"tuoie", 2}, {U"hoana", 2}, {U"quyêno", 2},
        // consonants only
        {U"", 0},      {U"ng", 0},    {U"ngh", 0},   {U"nd", 1},   {U"đt", 0},   {U"cl", 1},
        {U"bcd", 1},   {U"bcdf", 2},  {U"BCDF", 1},  {U"HĐND", 0}, {U"tr", 0},
        // q is only ever the start of qu
        {U"qu", 0},    {U"qua", 0},   {U"quý", 0},   {U"qú", 2},   {U"qo", 2},   {U"qun", 2},
        {U"QO", 1},    {U"q", 0},
        // length
        {U"abcdefgh", 2}, {U"nghiêngg", 2}, {U"ABCDEFGH", 1}, {U"NGHIÊNGG", 1},
        {U"ABCDEFGHIJKLMNOP", 1}, {U"ABCDEFGHIJKLMNOPQ", 2}, {U"Nghiêngg", 2}, {U"ABCDEFGh", 2},
    };
    for (const auto& [text, grade] : cases) EXPECT_EQ(check(text), grade) << lurvin_core::text::to_utf8(text);
}

// Without the tone these words get 1 in the table above ("ABCDEFGH", "QO"); the tone alone raises
// them to 2. "BCDF" is the toneless control.
TEST(SpellCheck, CapitalsWithAToneAreNoCandidates) {
    EXPECT_EQ(check(U"ÁBCDEFGH"), 2);
    EXPECT_EQ(check(U"BCDF"), 1);
    EXPECT_EQ(check(U"QÓ"), 2);
}

TEST(SpellCheck, LettersOutsideAToZAreImpossible) {
    for (char32_t c : {U'[', U'ß', U'ж', U'6'}) {
        auto w = word(U"a");
        w.letters.push_back(Letter(c));
        EXPECT_EQ(spell::check(w.letters, 0), 2);
    }
}

// Stricter than the grade. A stop final needs a fitting tone, so "cát" and "cạt" are complete
// while "cat" and "càt" are not. Some nuclei need a final: "ươ" fails, "ươi" passes. The empty
// word and a bare "ng" count as complete.
TEST(SpellComplete, TellsWhereASyllableMayEnd) {
    const std::pair<std::u32string_view, bool> cases[] = {
        {U"tiê", false}, {U"tiêng", true}, {U"cát", true},  {U"càt", false}, {U"cat", false},
        {U"cạt", true},  {U"ă", false},    {U"ươ", false},  {U"ươi", true},  {U"qu", false},
        {U"ng", true},   {U"", true},      {U"quyê", false}, {U"quyên", true}, {U"hoă", false},
        {U"hoặc", true}, {U"anh", true},   {U"gi", true},    {U"ưo", false}, {U"uâ", false},
        {U"ta", true},   {U"tách", true},  {U"tãch", false},
    };
    for (const auto& [text, complete] : cases) {
        const auto w = word(text);
        EXPECT_EQ(spell::is_complete(w.letters, w.tone), complete) << lurvin_core::text::to_utf8(text);
    }
}

// The rows fix each condition: at least two letters, all capitals, at least one Đ, no tone, and at
// most 16 letters. Four times "HĐND" is exactly 16 and passes; one more X fails.
TEST(SpellAbbrev, RecognisesCapitalAbbreviationsWithStroke) {
    const std::pair<std::u32string_view, bool> cases[] = {
        {U"HĐND", true}, {U"GĐ", true},   {U"ĐĐ", true},   {U"HDND", false}, {U"Đ", false},
        {U"HĐNd", false}, {U"ĐÁ", false}, {U"HĐNDHĐNDHĐNDHĐND", true}, {U"HĐNDHĐNDHĐNDHĐNDX", false},
    };
    for (const auto& [text, abbrev] : cases) {
        const auto w = word(text);
        EXPECT_EQ(spell::is_caps_stroke_abbrev(w.letters, w.tone), abbrev) << lurvin_core::text::to_utf8(text);
    }
}

namespace {

// The check on packed letter codes grades `letters` as the check on the letters, in every tone,
// and tells the same of where a syllable may end.
void expect_packed_grades_as_letters(std::span<const Letter> letters) {
    // Parsing does not depend on the tone, so one parse and one packing serve all six tones.
    const auto s = lurvin_core::syllable::parse(letters);
    const auto codes = spell::letter_codes(letters);
    for (std::uint8_t tone = 0; tone < 6; ++tone) {
        const int grade = spell::check(letters, s, tone);
        // Letters that cannot be packed leave nothing to compare; the check on letters must then
        // answer Impossible whatever the tone.
        if (!codes) {
            ASSERT_EQ(grade, spell::Impossible);
            continue;
        }
        ASSERT_EQ(spell::check(letters, s, *codes, tone), grade)
            << lurvin_core::text::to_utf8(lurvin_core::syllable::render(letters, tone, {}));
        ASSERT_EQ(spell::is_complete(s, *codes, tone), spell::is_complete(letters, s, tone))
            << lurvin_core::text::to_utf8(lurvin_core::syllable::render(letters, tone, {}));
    }
}

}  // namespace

// Every list of a few letters, capitals and letters outside Vietnamese included.
TEST(SpellCheck, PackedCodesGradeAsTheLetters) {
    // The digits pair with the letters by position and give each its mark, which is why a, e, o, u
    // and d can appear more than once. Both strings must keep the same length.
    std::vector<Letter> alphabet =
        lurvin_test::marked_letters(U"cghknqtaaaeeiouuoyđd", U"00000000120100033004");
    alphabet.push_back(Letter(U'N'));
    Letter capital_d_stroke(U'D');
    capital_d_stroke.mark = lurvin_core::letter::Stroke;
    alphabet.push_back(capital_d_stroke);
    alphabet.push_back(Letter(U'ñ'));
    lurvin_test::for_each_letter_list(alphabet, 4, [](const std::vector<Letter>& letters) {
        expect_packed_grades_as_letters(letters);
    });
    // Codes pack at most CODED_LETTERS letters.
    EXPECT_TRUE(spell::letter_codes(std::vector<Letter>(spell::CODED_LETTERS, Letter(U'a'))));
    // One letter too many must yield no codes at all, not a shortened pack that would grade a
    // different word.
    EXPECT_FALSE(spell::letter_codes(std::vector<Letter>(spell::CODED_LETTERS + 1, Letter(U'a'))));
}

// The longer words a typist goes through: every syllable of the built-in list and each beginning
// of it, with and without the marks of its vowels (as typed before the mark key), in small
// letters and in capitals.
TEST(SpellCheck, PackedCodesGradeTypedSyllablesAsTheLetters) {
    for (std::string_view row : lurvin_core::dict::SYLLABLES) {
        const std::u32string key = lurvin_core::text::from_utf8(row);
        // The last character of a row is not part of the letters and is cut off. No tone is lost
        // to the test, since the helper tries all six.
        const std::vector<Letter> syllable = word(key.substr(0, key.size() - 1)).letters;
        for (const bool marks : {true, false}) {
            for (const bool capitals : {false, true}) {
                std::vector<Letter> letters = syllable;
                for (Letter& l : letters) {
                    // Only vowels lose their mark, so đ keeps its stroke: "đương" becomes "đuong".
                    if (!marks && l.is_vowel()) l.mark = lurvin_core::letter::NoMark;
                    l.upper = capitals;
                }
                for (std::size_t n = 1; n <= letters.size(); ++n) {
                    expect_packed_grades_as_letters(std::span<const Letter>(letters.data(), n));
                    // A failed ASSERT leaves only the helper, so the loops must be stopped here or
                    // they would go on after the first mismatch.
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}
