/*
 * Pins how a key is packed into a number, with characters keeping their code point and the other
 * kinds sitting just above 0x10FFFF, and the exact text debug_text gives for keys and outputs.
 */
#include <gtest/gtest.h>

#include "lurvin_core/engine.hpp"

using lurvin_core::engine::Key;
using lurvin_core::engine::Output;
using lurvin_core::engine::debug_text;

TEST(Key, PacksKindsAboveTheLastScalarValue) {
    EXPECT_EQ(Key::character(U'a').raw(), 0x61u);
    EXPECT_EQ(Key::character(0x10FFFF).raw(), 0x10FFFFu);
    const Key specials[] = {Key::backspace(), Key::boundary(), Key::abort(), Key::escape(),
                            Key::verbatim()};
    // The array order must match the packing: entry i has raw value 0x110000 + i and kind i + 1,
    // so escape, at index 3, is 0x110003 with kind 4.
    for (std::uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(specials[i].raw(), 0x110000u + i);
        EXPECT_EQ(static_cast<int>(specials[i].kind()), static_cast<int>(i) + 1);
        EXPECT_FALSE(specials[i].is_char());
    }
    // 0x110001 is the raw value of Key::boundary(), so the input has to be replaced by U+FFFD
    // before it is packed.
    EXPECT_EQ(Key::character(0x110001), Key::character(0xFFFD))
        << "an out-of-range character must not turn into another kind of key";
    EXPECT_EQ(Key::character(U'ế').ch(), U'ế');
}

TEST(Key, DebugText) {
    EXPECT_EQ(debug_text(Key::character(U'a')), "Char('a')");
    EXPECT_EQ(debug_text(Key::character(U'ế')), "Char('ế')");
    EXPECT_EQ(debug_text(Key::character(U'\'')), "Char('\\'')");
    // Control characters without a short escape print as unpadded hex.
    EXPECT_EQ(debug_text(Key::character(U'\b')), "Char('\\u{8}')");
    EXPECT_EQ(debug_text(Key::backspace()), "Backspace");
    EXPECT_EQ(debug_text(Key::boundary()), "Boundary");
    EXPECT_EQ(debug_text(Key::abort()), "Abort");
    EXPECT_EQ(debug_text(Key::escape()), "Escape");
    EXPECT_EQ(debug_text(Key::verbatim()), "Verbatim");
}

TEST(Output, DebugText) {
    EXPECT_EQ(debug_text(Output::pass_through()), "PassThrough");
    EXPECT_EQ(debug_text(Output::replace(3, U"ếng")), "Replace { backspaces: 3, insert: \"ếng\" }");
    EXPECT_EQ(debug_text(Output::replace_then_key(0, U"a\"b\n")),
              "ReplaceThenKey { backspaces: 0, insert: \"a\\\"b\\n\" }");
}
