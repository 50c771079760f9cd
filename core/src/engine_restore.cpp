// English restoration at the end of a word: whether the word itself was meant as English
// (its raw keys come back), and the walk over the neighbouring words of the line that
// restores ambiguous English words or puts back Vietnamese ones restored too early.

#include "lurvin_core/engine.hpp"

namespace lurvin_core::engine {

Restoration Engine::restoration() const {
    // Nothing is restored yet: every word is committed as composed.
    return {};
}

}  // namespace lurvin_core::engine
