#include "lurvin_core/engine.hpp"

namespace lurvin_core::engine {

Output Engine::process(Key key) { return process_unicode(key); }

}  // namespace lurvin_core::engine
