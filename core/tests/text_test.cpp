/*
 * Checks that UTF-8 text survives a round trip, that decode_utf8 refuses ill-formed bytes, and
 * that from_utf8 puts U+FFFD in their place.
 */
#include "lurvin_core/text.hpp"

#include <gtest/gtest.h>

using namespace lurvin_core::text;

TEST(Utf8, RoundTripsEveryPlane) {
    const std::u32string s = U"tiếng Việt \u00DF \U0001F600 a";
    EXPECT_EQ(decode_utf8(to_utf8(s)), s);
}

TEST(Utf8, RejectsIllFormedSequences) {
    // In order: an overlong slash, a surrogate, a value above U+10FFFF, a truncated character, a
    // lone continuation byte and a byte that UTF-8 never uses.
    const char* bad[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE1\x80", "\x80", "\xFF"};
    for (const char* b : bad) {
        EXPECT_FALSE(decode_utf8(b).has_value()) << "accepted " << ::testing::PrintToString(b);
        EXPECT_FALSE(is_valid_utf8(b));
    }
    // The literal is split because the b would otherwise be read as another digit of the hex
    // escape.
    EXPECT_EQ(from_utf8("a\xFF" "b"), U"a\uFFFDb");
}
