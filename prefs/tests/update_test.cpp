/*
 * Checks which version text counts as newer, how such text splits into numbers, and that the
 * homepage label is the address without its scheme.
 */
#include "lurvin_prefs/update.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

using namespace lurvin_prefs::update;

TEST(Update, IsNewerTable) {
    struct Case {
        std::string_view a, b;
        bool newer;
    };
    // Text from the first "-" or "+" is cut off and missing parts count as zero. "1.-2" becomes
    // "1.", that is 1 and 0, which equals "1" and so is not newer.
    constexpr Case cases[] = {
        {"0.8.1", "0.8.0", true},
        {"0.10.0", "0.9.9", true},  // numbers, not text
        {"1", "0.99", true},
        {"1.0.0-beta", "0.9", true},
        {"0.9.0", "0.8.0", true},
        {"0.8.0.1", "0.8", true},
        {"0.8", "0.8.0", false},
        {"0.8.0", "0.8.0", false},
        {"0.8.0-rc1", "0.8.0", false},
        {"0.8.0+2", "0.8.0", false},
        {"", "0.8.0", false},
        {"abc", "0.8.0", false},
        {"0.7.9", "0.8.0", false},
        {"99999999999999999999", "1", false},  // too large for 64 bits: 0
        {"18446744073709551615", "18446744073709551614", true},
        {"1.-2", "1", false},  // the cut comes before the dot
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_newer(c.a, c.b), c.newer) << c.a << " against " << c.b;
    }
}

TEST(Update, PartsKeepEmptyPiecesAsZero) {
    using V = std::vector<std::uint64_t>;
    // A piece that is not entirely digits, or exceeds 64 bits, becomes 0 and keeps its position:
    // 18446744073709551616 is 2^64, one past the largest value.
    EXPECT_EQ(parts(""), V{0});
    EXPECT_EQ(parts("1..2"), (V{1, 0, 2}));
    EXPECT_EQ(parts("1.2."), (V{1, 2, 0}));
    EXPECT_EQ(parts("1.2+3.4"), (V{1, 2}));
    EXPECT_EQ(parts("v1.2"), (V{0, 2}));  // the caller removes a tag's "v"
    EXPECT_EQ(parts(" 1"), V{0});
    EXPECT_EQ(parts("18446744073709551616"), V{0});
}

TEST(Update, HomepageLabelHasNoScheme) {
    EXPECT_EQ(std::string(HOMEPAGE).substr(0, 8), "https://");
    EXPECT_EQ(std::string("https://") + std::string(homepage_label()), HOMEPAGE);
    EXPECT_NE(homepage_label().substr(0, 8), "https://");
}
