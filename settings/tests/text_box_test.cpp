// The placeholders through which every text field hands ImGui characters it can hold.
#include "lurvin_settings/text_box.hpp"

#include <gtest/gtest.h>

#include "lurvin_core/text.hpp"

using lurvin_settings::text_box::Placeholders;

TEST(Placeholders, FieldsHoldOnlyTheBasicPlaneAndGiveEveryTextBack) {
    Placeholders table;
    const char* texts[] = {
        "",
        "Tiếng Việt",
        "🎉",
        "a🎉b😀c🎉",
        "𠀀 chữ Nôm 𪚥",
        "\uE000 and \uF8FF stand in the text themselves",  // Private Use characters
        "🎉\uE000\uE001😀",  // a placeholder already handed out, also as a literal
    };
    for (const char* text : texts) {
        const std::string shown = table.to_field(text);
        for (char32_t c : lurvin_core::text::from_utf8(shown))
            EXPECT_LE(c, 0xFFFFu) << "beyond what ImGui holds, in " << text;
        EXPECT_EQ(table.from_field(shown), text);
        EXPECT_EQ(table.to_field(table.from_field(shown)), shown) << "not stable from frame to frame";
    }
    EXPECT_EQ(table.to_field(U'🎉'), table.to_field(U'🎉')) << "one placeholder per character";
    EXPECT_NE(table.to_field(U'🎉'), table.to_field(U'😀'));
    EXPECT_EQ(table.to_field(U'a'), U'a');
    EXPECT_EQ(table.from_field("\uFFFD"), "\uFFFD");
}
