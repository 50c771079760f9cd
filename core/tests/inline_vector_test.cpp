#include "lurvin_core/inline_vector.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

using List = lurvin_core::InlineVector<char32_t, 4>;

List filled(std::size_t n, char32_t c) {
    List l;
    for (std::size_t i = 0; i < n; ++i) l.push_back(c);
    return l;
}

TEST(InlineVector, CopyOfALongerListOverAListOnTheHeap) {
    // On the heap so that a read past the target's own room is caught.
    auto target = std::make_unique<List>(filled(100, U'a'));
    const List longer = filled(300, U'x');
    *target = longer;
    EXPECT_EQ(*target, longer);
}

}  // namespace
