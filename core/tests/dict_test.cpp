/*
 * Checks the syllable table and the lookups built on it. The table is first walked for its form,
 * since each row must be plain lower-case letters followed by one tone digit, in strictly rising
 * order. Every row is then looked up from its own letters, and chosen words are turned into keys
 * and searched for, including ones that must be missing. Words reach the lookups through a helper
 * that splits written text into unmarked-by-tone letters and a single tone number.
 */
#include "lurvin_core/dict.hpp"

#include "lurvin_core/letter.hpp"
#include "lurvin_core/text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using lurvin_core::letter::Letter;
namespace dict = lurvin_core::dict;
namespace text = lurvin_core::text;

namespace {

// The letters and tone of a typed word, as the engine holds them.
std::pair<std::vector<Letter>, std::uint8_t> letters_of(std::u32string_view word) {
    std::vector<Letter> letters;
    std::uint8_t tone = 0;
    for (char32_t c : word) {
        auto parsed = Letter::parse(c);
        // The function returns a value, so a fatal ASSERT cannot be used here; the failure is
        // recorded and the character skipped.
        if (!parsed) {
            ADD_FAILURE() << "not a letter in " << text::to_utf8(word);
            continue;
        }
        letters.push_back(parsed->first);
        // Only a nonzero tone is stored, or the t of "việt" would wipe out the 5 found on its
        // vowel.
        if (parsed->second != 0) tone = parsed->second;
    }
    return {letters, tone};
}

}  // namespace

TEST(Dict, EveryKeyIsPlainLettersAndOneToneDigitInByteOrder) {
    // The loop below would pass on an empty table, so the size is checked first.
    ASSERT_GT(dict::SYLLABLES.size(), 4000u);
    ASSERT_LT(dict::SYLLABLES.size(), 8000u);
    std::string_view previous;
    for (std::string_view key : dict::SYLLABLES) {
        ASSERT_GE(key.size(), 2u);
        // Strictly less, so duplicates fail too; the empty first value sorts before any key.
        EXPECT_LT(previous, key) << "out of order or duplicate: " << key;
        previous = key;
        const char digit = key.back();
        EXPECT_TRUE(digit >= '0' && digit <= '5') << "tone digit of " << key;
        const auto plain = text::decode_utf8(key.substr(0, key.size() - 1));
        ASSERT_TRUE(plain.has_value()) << "ill-formed UTF-8 in " << key;
        for (char32_t c : *plain) {
            const auto parsed = Letter::parse(c);
            ASSERT_TRUE(parsed.has_value()) << "not a letter in " << key;
            EXPECT_EQ(parsed->second, 0) << "tone mark inside " << key;
            EXPECT_EQ(parsed->first.plain(), c) << "not plain lower case: " << key;
        }
    }
}

TEST(Dict, EveryKeyIsFoundFromItsOwnLetters) {
    for (std::string_view key : dict::SYLLABLES) {
        const auto plain = text::from_utf8(key.substr(0, key.size() - 1));
        const auto tone = static_cast<std::uint8_t>(key.back() - '0');
        // Rows carry no tone marks, so the tone parsed from the letters is unused and the digit is
        // passed instead.
        const auto [letters, ignored] = letters_of(plain);
        ASSERT_TRUE(dict::contains(letters, tone)) << key;
    }
}

TEST(Dict, LooksUpPlainTextAndTone) {
    const struct {
        std::u32string_view word;
        const char* key;
        bool found;
    } cases[] = {
        {U"việt", "viêt5", true},     {U"Việt", "viêt5", true},   {U"VIỆT", "viêt5", true},
        {U"tiếng", "tiêng1", true},   {U"người", "ngươi2", true}, {U"đường", "đương2", true},
        {U"a", "a0", true},           {U"khuyến", "khuyên1", true},
        {U"viet", "viet0", false},    // without its marks the letters spell no syllable
        {U"viềt", "viêt2", false},    // a stop final never takes huyền
        {U"xyzq", "xyzq0", false},    {U"str", "str0", false},
    };
    for (const auto& c : cases) {
        const auto [letters, tone] = letters_of(c.word);
        // The key is formed whether or not the word exists, and case is folded: "VIỆT" also gives
        // "viêt5".
        EXPECT_EQ(dict::key(letters, tone), c.key);
        EXPECT_EQ(dict::contains(letters, tone), c.found) << c.key;
    }
}

TEST(Dict, RejectsToneOutOfRangeAndOverlongWords) {
    const auto [viet, tone] = letters_of(U"việt");
    // Tones run from 0 to 5, so 6 is the first value outside and 255 the largest the type holds.
    EXPECT_FALSE(dict::contains(viet, 6));
    EXPECT_FALSE(dict::contains(viet, 255));
    EXPECT_FALSE(dict::contains({}, 0));
    const std::vector<Letter> overlong(100, Letter(U'ư'));
    EXPECT_FALSE(dict::contains(overlong, 0));
}
