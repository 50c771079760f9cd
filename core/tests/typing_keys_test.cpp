// The canonical keys and spellings that the property tests and benchmarks are built on.
#include "support/typing_keys.hpp"

#include <gtest/gtest.h>

namespace {

using namespace lurvin_test;

// One dictionary row in one letter case, with the two spellings and two key sequences it must
// give. The case is applied when spelling or typing, as dictionary keys are lower case.
struct Row {
    std::u32string_view dict_key;
    Case c;
    std::u32string_view traditional;
    std::u32string_view modern;
    std::string_view telex;
    std::string_view vni;
};

TEST(TypingKeys, SpellAndKeysOfDictionaryRows) {
    // In "đươc5" the stroke key follows its d, one horn key serves both ư and ơ, and the tone
    // comes last: d d u o c w j, or d 9 u o c 7 5. In title case only the first letter and its
    // stroke key are capital, so "Đi" is "DDi" but "Ơi" is "Oiw". "xoong" doubles its second o,
    // while the e in "ngoeo" keeps the two o's apart.
    const Row rows[] = {
        {U"viêt5", Case::Lower, U"việt", U"việt", "vietej", "viet65"},
        {U"viêt5", Case::Title, U"Việt", U"Việt", "Vietej", "Viet65"},
        {U"đươc5", Case::Upper, U"ĐƯỢC", U"ĐƯỢC", "DDUOCWJ", "D9UOC75"},
        {U"đươc5", Case::Lower, U"được", U"được", "dduocwj", "d9uoc75"},
        {U"hoa2", Case::Lower, U"hòa", U"hoà", "hoaf", "hoa2"},
        {U"hoan2", Case::Lower, U"hoàn", U"hoàn", "hoanf", "hoan2"},
        {U"thuy3", Case::Lower, U"thủy", U"thuỷ", "thuyr", "thuy3"},
        {U"quy1", Case::Lower, U"quý", U"quý", "quys", "quy1"},
        {U"gi2", Case::Lower, U"gì", U"gì", "gif", "gi2"},
        {U"giư4", Case::Lower, U"giữ", U"giữ", "giuwx", "giu74"},
        {U"khuya0", Case::Upper, U"KHUYA", U"KHUYA", "KHUYA", "KHUYA"},
        {U"ngươi2", Case::Lower, U"người", U"người", "nguoiwf", "nguoi72"},
        {U"thuơ3", Case::Lower, U"thuở", U"thuở", "thuowr", "thuo73"},
        {U"hoăc5", Case::Lower, U"hoặc", U"hoặc", "hoacwj", "hoac85"},
        {U"xoong1", Case::Lower, U"xoóng", U"xoóng", "xooongs", "xoong1"},
        {U"ơi0", Case::Title, U"Ơi", U"Ơi", "Oiw", "Oi7"},
        {U"ngoeo1", Case::Lower, U"ngoéo", U"ngoéo", "ngoeos", "ngoeo1"},
        {U"hđnd0", Case::Upper, U"HĐND", U"HĐND", "HDDND", "HD9ND"},
        {U"đi0", Case::Title, U"Đi", U"Đi", "DDi", "D9i"},
    };
    for (const Row& r : rows) {
        const auto s = parse_dict_key(r.dict_key);
        // Stops the test here on a failed parse, since the lines below dereference the result.
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(spell(s->letters, s->tone, Placement::Traditional, r.c), r.traditional);
        EXPECT_EQ(spell(s->letters, s->tone, Placement::Modern, r.c), r.modern);
        EXPECT_EQ(telex_keys(s->letters, s->tone, r.c), r.telex);
        EXPECT_EQ(vni_keys(s->letters, s->tone, r.c), r.vni);
    }
}

TEST(TypingKeys, TelexHasNoKeysForDBesideStrokedD) {
    // The clash is tried in both orders. VNI has no such clash because its stroke is a digit: "dđ"
    // is typed as dd9.
    for (std::u32string_view key : {U"dđ0", U"đdpl0"}) {
        const auto s = parse_dict_key(key);
        ASSERT_TRUE(s.has_value());
        EXPECT_FALSE(telex_keys(s->letters, s->tone, Case::Lower).has_value());
        EXPECT_FALSE(vni_keys(s->letters, s->tone, Case::Lower).empty());
    }
}

TEST(TypingKeys, RejectsRowsOfAnotherForm) {
    // The rows fail for different reasons: no text, a tone without letters, no digit at the end, a
    // digit above 5, a capital, and a vowel that already carries a tone, which parse_plain does
    // not accept.
    EXPECT_FALSE(parse_dict_key(U"").has_value());
    EXPECT_FALSE(parse_dict_key(U"5").has_value());
    EXPECT_FALSE(parse_dict_key(U"viet").has_value());
    EXPECT_FALSE(parse_dict_key(U"viet6").has_value());
    EXPECT_FALSE(parse_dict_key(U"vIet1").has_value());
    EXPECT_FALSE(parse_dict_key(U"việt0").has_value());
}

}  // namespace
