/*
 * Compares the case mappings and character properties of lurvin_core::unicode with those of ICU
 * over the whole code point range. Simple mappings turn one code point into one, while full
 * mappings may give several characters, so each kind has its own sweep and its own ICU call.
 * Lower-casing a whole text is checked against the per-character full mapping, which has a sweep
 * of its own. The last test pins chosen examples without ICU.
 */
#include "lurvin_core/unicode.hpp"

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <string>

namespace u = lurvin_core::unicode;

namespace {

constexpr char32_t LAST = 0x10FFFF;

bool is_surrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// ICU serves only as a reference here; the product never links it.
std::u32string icu_full(char32_t c, bool upper) {
    // One code point takes at most two UTF-16 units, which is all that the unchecked append below
    // may write.
    UChar in[2];
    int32_t len = 0;
    U16_APPEND_UNSAFE(in, len, static_cast<UChar32>(c));
    UChar buf[16];
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = upper ? u_strToUpper(buf, 16, in, len, "", &err) : u_strToLower(buf, 16, in, len, "", &err);
    std::u32string out;
    if (U_FAILURE(err)) return U"<icu error>";
    // U16_NEXT advances i itself, by two units for a surrogate pair, so the loop header has no
    // step.
    for (int32_t i = 0; i < n;) {
        UChar32 x;
        U16_NEXT(buf, i, n, x);
        out += static_cast<char32_t>(x);
    }
    return out;
}

}  // namespace

TEST(Unicode, SimpleCaseMappingsMatchTheReferenceForEveryCodePoint) {
    int failures = 0;
    // Ten failures end the sweep, so a broken table does not flood the log. Surrogates stay in, as
    // the simple mappings are defined for any code point.
    for (char32_t c = 0; c <= LAST && failures < 10; ++c) {
        const auto ic = static_cast<UChar32>(c);
        if (u::to_lower(c) != static_cast<char32_t>(u_tolower(ic))) {
            ADD_FAILURE() << "to_lower U+" << std::hex << static_cast<uint32_t>(c);
            ++failures;
        }
        if (u::to_upper(c) != static_cast<char32_t>(u_toupper(ic))) {
            ADD_FAILURE() << "to_upper U+" << std::hex << static_cast<uint32_t>(c);
            ++failures;
        }
    }
}

TEST(Unicode, FullCaseMappingsMatchTheReferenceForEveryScalarValue) {
    int failures = 0;
    for (char32_t c = 0; c <= LAST && failures < 10; ++c) {
        // A lone surrogate is not a character and has no valid UTF-16 form to hand to ICU.
        if (is_surrogate(c)) continue;
        if (u::to_lower_full(c) != icu_full(c, false)) {
            ADD_FAILURE() << "to_lower_full U+" << std::hex << static_cast<uint32_t>(c);
            ++failures;
        }
        if (u::to_upper_full(c) != icu_full(c, true)) {
            ADD_FAILURE() << "to_upper_full U+" << std::hex << static_cast<uint32_t>(c);
            ++failures;
        }
    }
}

// Texts are lower-cased through a shortcut for the common characters; it must give what
// lower-casing each character gives.
TEST(Unicode, ATextLowerCasesAsItsCharactersDo) {
    // Every scalar value goes into one long text, so the shortcut and the general path are both
    // used within a single call.
    std::u32string all, expected;
    for (char32_t c = 0; c <= LAST; ++c) {
        if (is_surrogate(c)) continue;
        all += c;
        expected += u::to_lower_full(c);
    }
    // Compared as a plain condition so that a failure does not print two texts of over a million
    // characters.
    EXPECT_TRUE(u::to_lower(all) == expected);
}

TEST(Unicode, PropertiesMatchTheReferenceForEveryCodePoint) {
    int failures = 0;
    for (char32_t c = 0; c <= LAST && failures < 10; ++c) {
        const auto ic = static_cast<UChar32>(c);
        // Both answers are worked out before the loop below compares them, so one code point can
        // report several properties.
        const struct {
            const char* name;
            bool ours;
            bool ref;
        } checks[] = {
            {"alphabetic", u::is_alphabetic(c), u_hasBinaryProperty(ic, UCHAR_ALPHABETIC) != 0},
            {"uppercase", u::is_uppercase(c), u_hasBinaryProperty(ic, UCHAR_UPPERCASE) != 0},
            {"lowercase", u::is_lowercase(c), u_hasBinaryProperty(ic, UCHAR_LOWERCASE) != 0},
            {"white_space", u::is_white_space(c), u_hasBinaryProperty(ic, UCHAR_WHITE_SPACE) != 0},
            {"numeric", u::is_numeric(c), u_getIntPropertyValue(ic, UCHAR_NUMERIC_TYPE) != U_NT_NONE},
        };
        for (const auto& k : checks) {
            if (k.ours != k.ref) {
                ADD_FAILURE() << k.name << " U+" << std::hex << static_cast<uint32_t>(c) << " gives " << k.ours;
                ++failures;
            }
        }
    }
}

TEST(Unicode, VietnameseLettersAndMultiCharacterMappings) {
    EXPECT_EQ(u::to_upper(U"tiếng việt đẹp ươ"), U"TIẾNG VIỆT ĐẸP ƯƠ");
    EXPECT_EQ(u::to_lower(U"TIẾNG VIỆT ĐẸP ƯƠ"), U"tiếng việt đẹp ươ");
    // The text overload uses full mappings, so "ß" grows to "SS", while the single-character
    // overload further down must return one character and leaves ß alone. "İ" likewise gives i
    // plus U+0307 as text, but just i as a character.
    EXPECT_EQ(u::to_upper(U"straße ŉ"), U"STRASSE ʼN");
    EXPECT_EQ(u::to_lower(U"İ"), U"i\u0307");
    EXPECT_EQ(u::to_lower(U'İ'), U'i');
    EXPECT_EQ(u::to_upper(U'ß'), U'ß');
    EXPECT_EQ(u::to_upper_full(U'ǅ'), U"Ǆ");
    EXPECT_EQ(u::to_lower(U'\U00010400'), U'\U00010428');
    // A value past the last code point comes back unchanged.
    EXPECT_EQ(u::to_upper(char32_t{0x110000}), char32_t{0x110000});
    // Numeric covers more than decimal digits: this is the Han character for four.
    EXPECT_TRUE(u::is_numeric(U'四'));
    EXPECT_TRUE(u::is_alphabetic(U'ự'));
    EXPECT_FALSE(u::is_alphabetic(U'7'));
}
