/*
 * Tests how a Vietnamese character is taken apart and put together again. Letter::parse splits it
 * into a Letter, which holds a lower-case base, a mark and a capital flag, and a separate tone;
 * render joins the Letter and a tone back into one character. The constructor splits off only the
 * case and leaves any mark inside the base, so it accepts characters that parse rejects. The vowel
 * tests take their expected values from the tables below, where a form's position gives its base,
 * mark and tone.
 */
#include "lurvin_core/letter.hpp"

#include "lurvin_core/unicode.hpp"
#include "word.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using lurvin_core::letter::Letter;
namespace letter = lurvin_core::letter;

namespace {

// The twelve vowel forms, tones 0 to 5 in order, written out independently of the engine table.
constexpr std::u32string_view VOWELS_LOWER =
    U"aáàảãạăắằẳẵặâấầẩẫậeéèẻẽẹêếềểễệiíìỉĩịoóòỏõọôốồổỗộơớờởỡợuúùủũụưứừửữựyýỳỷỹỵ";
// Must match VOWELS_LOWER position by position, since the same index arithmetic serves both
// strings.
constexpr std::u32string_view VOWELS_UPPER =
    U"AÁÀẢÃẠĂẮẰẲẴẶÂẤẦẨẪẬEÉÈẺẼẸÊẾỀỂỄỆIÍÌỈĨỊOÓÒỎÕỌÔỐỒỔỖỘƠỚỜỞỠỢUÚÙỦŨỤƯỨỪỬỮỰYÝỲỶỸỴ";

struct Row {
    char32_t base;
    std::uint8_t mark;
};
// Each row stands for six consecutive forms: form i has row i / 6 and tone i % 6. Form 20 is thus
// row 3 with tone 2, which is "è". Reordering the rows or the strings alone breaks this.
constexpr Row ROWS[] = {{U'a', letter::NoMark}, {U'a', letter::Breve}, {U'a', letter::Circumflex},
                        {U'e', letter::NoMark}, {U'e', letter::Circumflex}, {U'i', letter::NoMark},
                        {U'o', letter::NoMark}, {U'o', letter::Circumflex}, {U'o', letter::Horn},
                        {U'u', letter::NoMark}, {U'u', letter::Horn}, {U'y', letter::NoMark}};

std::string show(char32_t c) {
    char buf[16];
    // %04X sets a minimum width, so U+1F600 prints all five digits; even eight hex digits fit the
    // buffer.
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

// Sets the fields directly, so expected values do not depend on the constructor or parse, which
// are under test.
Letter make(char32_t base, std::uint8_t mark, bool upper) {
    Letter l;
    l.base = base;
    l.mark = mark;
    l.upper = upper;
    return l;
}

}  // namespace

TEST(Letter, ParsesAndRendersEveryVowelFormInBothCases) {
    // 72 forms are 12 rows of 6; the fatal check stops the test before a longer string could index
    // past the end of ROWS.
    ASSERT_EQ(VOWELS_LOWER.size(), 72u);
    ASSERT_EQ(VOWELS_UPPER.size(), 72u);
    for (bool upper : {false, true}) {
        const std::u32string_view forms = upper ? VOWELS_UPPER : VOWELS_LOWER;
        for (std::size_t i = 0; i < forms.size(); ++i) {
            const Row row = ROWS[i / 6];
            const auto tone = static_cast<std::uint8_t>(i % 6);
            const auto parsed = Letter::parse(forms[i]);
            ASSERT_TRUE(parsed) << show(forms[i]);
            EXPECT_EQ(parsed->first, make(row.base, row.mark, upper)) << show(forms[i]);
            EXPECT_FALSE(parsed->first.key);
            EXPECT_EQ(parsed->second, tone) << show(forms[i]);
            EXPECT_EQ(make(row.base, row.mark, upper).render(tone), forms[i]) << show(forms[i]);
        }
    }
}

TEST(Letter, ParsesConsonantsAndStroke) {
    for (char32_t c = U'a'; c <= U'z'; ++c) {
        const char32_t cap = c - U'a' + U'A';
        EXPECT_EQ(Letter::parse(c), std::pair(make(c, letter::NoMark, false), std::uint8_t{0}));
        EXPECT_EQ(Letter::parse(cap), std::pair(make(c, letter::NoMark, true), std::uint8_t{0}));
        EXPECT_EQ(Letter::parse(c)->first.render(0), c);
        EXPECT_EQ(Letter::parse(cap)->first.render(0), cap);
    }
    EXPECT_EQ(Letter::parse(U'Đ'), std::pair(make(U'd', letter::Stroke, true), std::uint8_t{0}));
    EXPECT_EQ(Letter::parse(U'đ'), std::pair(make(U'd', letter::Stroke, false), std::uint8_t{0}));
    EXPECT_EQ(Letter::parse(U'Ự'), std::pair(make(U'u', letter::Horn, true), std::uint8_t{5}));
    EXPECT_EQ(make(U'd', letter::Stroke, true).render(0), U'Đ');
}

TEST(Letter, ParseRejectsWhatIsNotAVietnameseLetter) {
    // U+212A is the Kelvin sign: it lower-cases to k but does not come back from it.
    for (char32_t c : U"ñ7 .[Çç\u015F\u212A\u1E9E\u01C5\u0301") {
        // The loop runs over the whole literal, including its terminating zero, which is not a
        // test case.
        if (c == 0) continue;
        EXPECT_FALSE(Letter::parse(c)) << show(c);
    }
}

TEST(Letter, RenderIgnoresMarksAndTonesThatCannotShow) {
    EXPECT_EQ(make(U'a', letter::Horn, false).render(0), U'a');
    EXPECT_EQ(make(U'b', letter::Circumflex, false).render(3), U'b');
    EXPECT_EQ(make(U'd', letter::NoMark, true).render(1), U'D');
    EXPECT_EQ(make(U'i', letter::NoMark, true).render(4), U'Ĩ');
    // Only the mark is dropped when the base cannot carry it; the tone still shows. On a
    // consonant, as in the "b" and "d" lines above, the tone is dropped too.
    EXPECT_EQ(make(U'e', letter::Stroke, false).render(2), U'è');
    EXPECT_TRUE(make(U'o', letter::Horn, false).shows_mark());
    EXPECT_FALSE(make(U'e', letter::Horn, false).shows_mark());
}

TEST(Letter, NewTakesTheLowerCaseAndCapitalFlag) {
    EXPECT_EQ(Letter(U'A'), make(U'a', letter::NoMark, true));
    EXPECT_EQ(Letter(U'w'), make(U'w', letter::NoMark, false));
    EXPECT_EQ(Letter(U'['), make(U'[', letter::NoMark, false));
    EXPECT_EQ(Letter(U'Â'), make(U'â', letter::NoMark, true));  // only key rules make marks
    EXPECT_EQ(Letter(U'Σ'), make(U'σ', letter::NoMark, true));
    EXPECT_FALSE(Letter(U'x').key);
}

TEST(Letter, NewRendersBackEveryTypedCharacter) {
    // A word taken literally is shown through its letters, so no character may change on the way.
    for (char32_t c : U"aZ0{}ÂđƠ\u1E9E\u212A\u01C5\u0130ßΣñЖ\u0301\U0001F600") {
        if (c == 0) continue;
        EXPECT_EQ(Letter(c).render(0), c) << show(c);
    }
}

TEST(Letter, PlainTextKeepsMarksAndDropsCaseAndTone) {
    const auto w = lurvin_test::word(U"Tiếng");
    EXPECT_EQ(letter::plain_text(w.letters), U"tiêng");
    EXPECT_EQ(lurvin_test::word(U"ĐƯỜNG").letters[0].plain(), U'đ');
    EXPECT_EQ(letter::plain_text(lurvin_test::word(U"ĐƯỜNG").letters), U"đương");
    EXPECT_TRUE(letter::plain_equals(w.letters, U"tiêng"));
    EXPECT_FALSE(letter::plain_equals(w.letters, U"tieng"));
    // A text that matches as far as it goes but is shorter must still compare unequal.
    EXPECT_FALSE(letter::plain_equals(w.letters, U"tiên"));
}

// Letters are rendered from a table made ahead; its capitals must be Unicode's.
TEST(Letter, CapitalsAreTheUpperCaseOfTheSmallForms) {
    for (char32_t base = U'a'; base <= U'z'; ++base) {
        // Steps through the marks as numbers, so NoMark must stay the lowest value and Stroke the
        // highest. Pairs that cannot show, such as "b" with Horn, are included: both cases must
        // drop the same parts.
        for (std::uint8_t mark = letter::NoMark; mark <= letter::Stroke; ++mark) {
            for (std::uint8_t tone = 0; tone <= 5; ++tone) {
                Letter small(base);
                small.mark = mark;
                Letter capital = small;
                capital.upper = true;
                const std::u32string upper = lurvin_core::unicode::to_upper_full(small.render(tone));
                // Full upper-casing can yield more than one character, so the length is checked
                // before upper[0] is compared.
                ASSERT_EQ(upper.size(), 1u);
                EXPECT_EQ(capital.render(tone), upper[0])
                    << "base " << static_cast<char>(base) << " mark " << int(mark) << " tone "
                    << int(tone);
            }
        }
    }
}
