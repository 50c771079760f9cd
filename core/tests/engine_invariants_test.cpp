// Replays every committed seed of the engine fuzz target (crash inputs found by fuzzing
// included) under the same invariants, so that the normal test run guards them too.
#include "support/engine_check.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

TEST(EngineInvariants, HoldForEveryFuzzSeed) {
    const std::filesystem::path dir =
        std::filesystem::path(LURVIN_SOURCE_DIR) / "core/fuzz/corpus/engine_fuzz";
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                              std::istreambuf_iterator<char>());
        const auto error =
            lurvin_test::check_engine_case(lurvin_test::decode_case(bytes.data(), bytes.size()));
        EXPECT_FALSE(error.has_value()) << entry.path().filename() << ": " << error.value_or("");
        ++seeds;
    }
    EXPECT_GT(seeds, 10);
}

}  // namespace
