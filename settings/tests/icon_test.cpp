/*
 * Samples single pixels of the window icon to check its rounded corners, tile colour and white
 * letter.
 */
#include "lurvin_settings/icon.hpp"

#include <gtest/gtest.h>

using namespace lurvin_settings;

TEST(WindowIcon, RoundedTealTileWithTheLetter) {
    const auto& px = icon::pixels();
    // 128 rows of 128 pixels at four bytes each; the alpha byte comes last.
    ASSERT_EQ(px.size(), 65536u);
    auto at = [&](int x, int y) { return &px[(static_cast<std::size_t>(y) * icon::SIZE + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 0) << "the corners are rounded off";
    EXPECT_EQ(at(64, 2)[3], 255);
    const std::uint8_t* tile = at(100, 64);
    EXPECT_EQ(tile[0], 0x0F);
    EXPECT_EQ(tile[1], 0x85);
    EXPECT_EQ(tile[2], 0x78);
    const std::uint8_t* stem = at(48, 80);  // inside the stroke of the L
    EXPECT_EQ(stem[0], 255);
    EXPECT_EQ(stem[1], 255);
}
