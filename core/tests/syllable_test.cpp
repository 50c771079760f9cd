/*
 * Checks how a list of letters is split into initial, nucleus and final, how the horns of u and o
 * are repaired, and where the tone lands when the letters become text again. Test words pass
 * through word(), which takes the tone off the letters, so parse and normalize work on letters
 * alone and render gets the tone as an argument. Tables of examples pin single rules. Two
 * properties are tried on every list of up to five letters from a small alphabet: a repair leaves
 * the parse as it was, and a parse extended by one letter equals a parse of the whole.
 */
#include "lurvin_core/syllable.hpp"

#include "lurvin_core/text.hpp"
#include "word.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

using lurvin_core::config::ToneStyle;
using lurvin_core::letter::Letter;
namespace syllable = lurvin_core::syllable;
namespace letter = lurvin_core::letter;
using lurvin_test::word;

namespace {


// Repairs the letters in place and renders them with the tone that word() took off, so a toned
// input keeps its tone on the repaired letters: "khưỏ" becomes k h u ơ with tone 3, which renders
// as "khuở".
std::u32string normalized(std::u32string_view text) {
    auto w = word(text);
    syllable::normalize(w.letters);
    return syllable::render(w.letters, w.tone, ToneStyle::Traditional);
}

}  // namespace

TEST(SyllableParse, SplitsInitialNucleusFinal) {
    struct Case {
        std::u32string_view text;
        std::u32string_view initial, nucleus, final_;
        bool well_formed;
    };
    // The i of "gi" and the u of "qu" join the initial only when another vowel follows: "gia" is
    // gi + a, but "gin" is g + i + n. A horned u never joins the q, so "qưa" is q + ưa. Letters
    // without a vowel are all initial and still well formed, as is the empty word; a vowel after
    // the final, as in "hoana", is what makes a word ill formed.
    const Case cases[] = {
        {U"quyên", U"qu", U"yê", U"n", true},  {U"gi", U"g", U"i", U"", true},
        {U"gia", U"gi", U"a", U"", true},       {U"gin", U"g", U"i", U"n", true},
        {U"qu", U"q", U"u", U"", true},         {U"quy", U"qu", U"y", U"", true},
        {U"str", U"str", U"", U"", true},       {U"", U"", U"", U"", true},
        {U"hoana", U"h", U"oa", U"na", false},  {U"nghiêng", U"ngh", U"iê", U"ng", true},
        {U"người", U"ng", U"ươi", U"", true},   {U"ai", U"", U"ai", U"", true},
        {U"qưa", U"q", U"ưa", U"", true},       {U"Giá", U"Gi", U"a", U"", true},
        {U"đia", U"đ", U"ia", U"", true},
    };
    for (const Case& c : cases) {
        const auto w = word(c.text);
        const auto s = syllable::parse(w.letters);
        const std::span<const Letter> all(w.letters);
        // The two bounds cut the word into three adjoining slices: before vowel_begin, between the
        // bounds, and from vowel_end on. Both sides go through plain_text, so the expected parts
        // can be written as plain strings.
        EXPECT_EQ(letter::plain_text(all.first(s.vowel_begin)), lurvin_core::letter::plain_text(word(c.initial).letters))
            << lurvin_core::text::to_utf8(c.text);
        EXPECT_EQ(letter::plain_text(all.subspan(s.vowel_begin, s.nucleus_size())),
                  letter::plain_text(word(c.nucleus).letters))
            << lurvin_core::text::to_utf8(c.text);
        EXPECT_EQ(letter::plain_text(all.subspan(s.vowel_end)), letter::plain_text(word(c.final_).letters))
            << lurvin_core::text::to_utf8(c.text);
        EXPECT_EQ(s.len, w.letters.size());
        EXPECT_EQ(s.well_formed, c.well_formed) << lurvin_core::text::to_utf8(c.text);
    }
}

TEST(SyllableNormalize, RepairsTheHornsOfUo) {
    // In an open syllable after h, th or kh the horn belongs on the o alone ("thưo" and "thươ"
    // both give "thuơ"), while after t, ng or no initial the letters stay as typed. Once a letter
    // follows, as in "thưon" or "ngưoi", both u and o get the horn. "ưôn" stays, since its o
    // already has a circumflex.
    const std::pair<std::u32string_view, std::u32string_view> cases[] = {
        {U"thưo", U"thuơ"}, {U"thưon", U"thươn"}, {U"ưo", U"ưo"},      {U"ngưoi", U"ngươi"},
        {U"ưon", U"ươn"},   {U"hưo", U"huơ"},     {U"khưỏ", U"khuở"},  {U"Thưở", U"Thuở"},
        {U"ngưo", U"ngưo"}, {U"thưô", U"thuơ"},   {U"tưo", U"tưo"},    {U"ươ", U"ươ"},
        {U"thươ", U"thuơ"}, {U"ưôn", U"ưôn"},     {U"mươi", U"mươi"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(normalized(in), out) << lurvin_core::text::to_utf8(in);
        auto w = word(in);
        // This overload takes a parse made beforehand and returns whether it changed a letter. It
        // needs a fresh word, as the call edits the letters in place.
        EXPECT_EQ(syllable::normalize(w.letters, syllable::parse(w.letters)), in != out)
            << "whether it changed a letter: " << lurvin_core::text::to_utf8(in);
    }
}

TEST(SyllableNormalize, HornRepairDropsTheKeyOfTheU) {
    auto w = word(U"thưo");
    // Index 2 is the ư of t h ư o. It is given a typed key here so that the test can see the
    // repair clear that key together with the horn, which moves to the o at index 3.
    w.letters[2].key = U'w';
    syllable::normalize(w.letters);
    EXPECT_EQ(w.letters[2].mark, letter::NoMark);
    EXPECT_FALSE(w.letters[2].key);
    EXPECT_EQ(w.letters[3].mark, letter::Horn);
}

TEST(SyllableRender, PlacesTheToneInBothStyles) {
    struct Case {
        std::u32string_view plain;
        std::uint8_t tone;
        std::u32string_view traditional, modern;
    };
    // The styles differ only for open oa, oe and uy: "hoa" with tone 2 is "hòa" or "hoà", but
    // "hoan" is "hoàn" in both. In "quy" the u belongs to the initial, so y is the only vowel left
    // to carry the tone. Without a vowel the tone is not shown ("ng"), and the ill-formed "hoana"
    // still gets it on the a of its nucleus.
    const Case cases[] = {
        {U"hoa", 2, U"hòa", U"hoà"},       {U"hoan", 2, U"hoàn", U"hoàn"},   {U"uya", 3, U"uỷa", U"uỷa"},
        {U"khoe", 3, U"khỏe", U"khoẻ"},    {U"thuy", 3, U"thủy", U"thuỷ"},   {U"tai", 2, U"tài", U"tài"},
        {U"mua", 2, U"mùa", U"mùa"},       {U"kia", 2, U"kìa", U"kìa"},      {U"ngoai", 2, U"ngoài", U"ngoài"},
        {U"xoong", 1, U"xoóng", U"xoóng"}, {U"tiêng", 1, U"tiếng", U"tiếng"}, {U"ngươi", 2, U"người", U"người"},
        {U"khuyên", 1, U"khuyến", U"khuyến"}, {U"muôi", 1, U"muối", U"muối"}, {U"thuơ", 3, U"thuở", U"thuở"},
        {U"gi", 2, U"gì", U"gì"},          {U"gia", 1, U"giá", U"giá"},      {U"quy", 1, U"quý", U"quý"},
        {U"quyên", 3, U"quyển", U"quyển"}, {U"qua", 5, U"quạ", U"quạ"},      {U"hoăc", 5, U"hoặc", U"hoặc"},
        {U"a", 4, U"ã", U"ã"},             {U"ng", 2, U"ng", U"ng"},         {U"hoa", 0, U"hoa", U"hoa"},
        {U"giưa", 4, U"giữa", U"giữa"},    {U"HOA", 2, U"HÒA", U"HOÀ"},      {U"đia", 2, U"đìa", U"đìa"},
        {U"hoana", 1, U"hoána", U"hoána"},
    };
    for (const Case& c : cases) {
        const auto w = word(c.plain);
        EXPECT_EQ(syllable::render(w.letters, c.tone, ToneStyle::Traditional), c.traditional) << lurvin_core::text::to_utf8(c.plain);
        EXPECT_EQ(syllable::render(w.letters, c.tone, ToneStyle::Modern), c.modern) << lurvin_core::text::to_utf8(c.plain);
    }
}

TEST(SyllableRender, AppendsToTheGivenText) {
    const auto w = word(U"viêt");
    // The text starts non-empty to show that this overload adds to it and does not clear it first.
    std::u32string out = U"x";
    syllable::render(w.letters, 5, ToneStyle::Traditional, out);
    EXPECT_EQ(out, U"xviệt");
}

// The engine parses a word once and uses that parse for its normalized form too.
// The letters that the parse and the horn repairs look at: g, i, q, h, t, k, n, a, and u and
// o with and without their horn.
std::vector<Letter> parse_alphabet() {
    // The two strings pair up by position: the digit 3 puts a horn on the second u and the second
    // o, which makes twelve letters in all. Both strings must keep the same length.
    return lurvin_test::marked_letters(U"giqhtknauuoo", U"000000000303");
}

TEST(SyllableNormalize, KeepsTheParse) {
    const std::size_t checked =
        lurvin_test::for_each_letter_list(parse_alphabet(), 5, [](std::vector<Letter> letters) {
            // The lambda takes its list by value, so the repair below edits a copy and not the
            // list of the enumeration.
            const syllable::Syllable before = syllable::parse(letters);
            syllable::normalize(letters);
            ASSERT_EQ(syllable::parse(letters), before) << lurvin_core::text::to_utf8(
                syllable::render(letters, 0, ToneStyle::Traditional));
        });
    // Twelve letters in lists of zero to five give 1 + 12 + 144 + 1,728 + 20,736 + 248,832 =
    // 271,453 calls. The bound catches an enumeration that shrinks and would let the test pass on
    // too few lists.
    EXPECT_GT(checked, 200'000u);
}

// A word grown by a letter is parsed from the parse of the word before it.
TEST(SyllableParse, ExtendedAgreesWithAWholeParse) {
    lurvin_test::for_each_letter_list(parse_alphabet(), 5, [](const std::vector<Letter>& letters) {
        // The empty list has no word before it to extend.
        if (letters.empty()) return;
        const std::span<const Letter> all(letters);
        // The parse of all letters but the last is the state that parse_extended continues from.
        const syllable::Syllable before = syllable::parse(all.first(all.size() - 1));
        ASSERT_EQ(syllable::parse_extended(all, before), syllable::parse(all))
            << lurvin_core::text::to_utf8(syllable::render(letters, 0, ToneStyle::Traditional));
    });
}

// A stuck key gives runs far longer than any syllable; they are parsed the same way.
TEST(SyllableParse, SplitsRunsOfAnyLength) {
    // With 60 extra letters both words are 63 long. "gia" and its b's split at 2 and 3, the whole
    // run being the final. In the second word the nucleus is the a at 60, and the o after the next
    // b makes it ill formed.
    for (std::size_t extra : {60u, 61u, 70u, 200u}) {
        const std::u32string gia = U"gia" + std::u32string(extra, U'b');
        EXPECT_EQ(syllable::parse(word(gia).letters),
                  (syllable::Syllable{2, 3, gia.size(), true}));
        const std::u32string twice = std::u32string(extra, U'b') + U"ab" + U"o";
        EXPECT_EQ(syllable::parse(word(twice).letters),
                  (syllable::Syllable{extra, extra + 1, twice.size(), false}));
    }
}
