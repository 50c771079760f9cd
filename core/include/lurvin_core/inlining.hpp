#pragma once
// How the hot paths of the engine and the charsets are laid out for the compiler: a function
// inlined into every caller (`always_inline`), kept out of line (`noinline`), or with every call
// it makes inlined into it (`flatten`), as `LURVIN_INLINE(flatten)`.
//
// Each choice was measured in instructions a key (bench/engine_instructions) with GCC, which
// the benchmarks are built with. Clang, which the product ships with, honours the same
// attributes but weighs the rest of its inlining otherwise: measure again under clang before
// taking the figures as the product's.
#define LURVIN_INLINE(how) [[gnu::how]]
