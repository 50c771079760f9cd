#pragma once
// The English restoration's decision at the end of a word, shared by engine_restore.cpp, which
// makes it, and engine_commit.cpp, which carries it out.

#include <bitset>
#include <optional>

#include "lurvin_core/engine.hpp"

namespace lurvin_core::engine {

// Whether the word's raw keys replace it, and the earlier words of the line to re-type
// literally or to put back. Sets of history indexes are bits (a line holds at most kMaxHistory
// words), so that deciding allocates nothing.
struct Restoration {
    // The word's raw keys replace it. A word restores only when typed from scratch (no seed),
    // so its keys are all it typed.
    bool to_keys = false;
    bool from_context = false;                 // decided by the neighbouring words
    std::bitset<Engine::kMaxHistory> restore;  // history entries to re-type literally
    std::bitset<Engine::kMaxHistory> revert;   // history entries to put back
    std::optional<bool> ambiguous;             // keys_are_ambiguous() of the word, if asked
};

}  // namespace lurvin_core::engine
