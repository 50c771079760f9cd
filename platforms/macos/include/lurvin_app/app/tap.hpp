#pragma once
// The keyboard pipeline's shared state: everything the event-tap thread shares with the main
// thread, the re-read threads and the self-test. One `Statics` lives for the whole process;
// a test makes a fresh one.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "lurvin_app/platform.hpp"

namespace lurvin_app::app::tap {

// Written into the source-user-data field (42) of every event the program posts, and tested on
// every key event it receives, so that the tap lets its own events through.
inline constexpr std::int64_t SYNTHETIC_MARKER = 0x4C757276696E4B59;  // "LurvinKY"

struct Statics {
    std::atomic<platform::TapPort*> TAP{nullptr};
    std::atomic<platform::RunLoop*> TAP_RUNLOOP{nullptr};

    // The newest word a re-read delivered, with the generation of its request.
    std::mutex pending_word_mutex;
    std::optional<std::pair<std::uint64_t, std::u32string>> PENDING_WORD;

    std::atomic<std::uint64_t> REREAD_GENERATION{0};
    std::atomic<std::uint32_t> LAST_KEY_DOWN_COUNT{0};
    std::atomic<bool> REREAD_NOW{false};
    std::atomic<bool> CHECK_MISSED_KEYS{false};
    std::atomic<bool> PAUSED{false};
    std::atomic<bool> REREAD_ENABLED{false};
    std::atomic<bool> SEND_PER_KEY{false};
    std::atomic<bool> SELECT_DELETE{false};
    std::once_flag WATCH;  // starts the secure-input watcher once
};

}  // namespace lurvin_app::app::tap
