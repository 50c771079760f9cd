#pragma once
// Counts heap allocations made through operator new, per thread, so that a benchmark can
// report how many allocations one key costs. Linking alloc_counter.cpp replaces the global
// operator new and delete of the whole program.

#include <cstdint>

namespace lurvin_bench {

// Allocations made by the calling thread since it started.
std::uint64_t allocations();

}  // namespace lurvin_bench
