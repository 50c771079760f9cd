#pragma once
// The typing self-test (`lurvin --typetest [application]`): types scripted key sequences as
// hardware key events, the way a person would, at five speeds with jitter, through the real
// event tap; then reads the field back and compares it with what a fresh engine makes of the
// same keys. Verdicts go only to the debug log; the program goes on running afterwards.
//
// Case texts: "<" Backspace, "~" Escape, "^" Control pressed and released alone; in the re-edit
// cases "←" and "→" are the arrow keys; in the missed-key cases a character in brackets goes
// straight to the application, past the tap.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "lurvin_app/app/tap.hpp"
#include "lurvin_app/platform.hpp"
#include "lurvin_core/charset.hpp"
#include "lurvin_core/config.hpp"

namespace lurvin_app::app::typetest {

struct Speed {
    std::string_view name;
    std::uint32_t interval_ms;  // between key presses
    std::uint32_t hold_ms;      // each key held
};
inline constexpr std::array<Speed, 5> SPEEDS{{
    {"chậm", 120, 70},
    {"vừa", 70, 90},
    {"nhanh", 45, 100},
    {"rất nhanh", 25, 85},
    {"dồn phím", 12, 60},
}};

// The jitter generator: a 64-bit xorshift. The main run seeds it once and carries it through
// every sequence, so the same list gives the same timings on every run.
inline constexpr std::uint64_t SEED = 0x2545F4914F6CDD1D;
std::uint64_t next(std::uint64_t& state);

inline constexpr std::u32string_view UNREADABLE = U"<không đọc được>";

// One case: what to type, and its expected text when it is fixed (else a fresh engine says).
struct Case {
    std::string_view input;
    std::optional<std::string_view> expected;
    bool operator==(const Case&) const = default;
};

// What LURVIN_TYPETEST_CASES asks for.
struct Plan {
    enum class Mode : std::uint8_t { Typing, Miss, Reedit, Pause };
    Mode mode = Mode::Typing;
    std::vector<Case> cases;
    bool vni = false;      // expected texts in VNI Windows
    bool english = false;  // expected text = the input
};
Plan plan(const std::optional<std::string>& cases_variable);

// The settings in force that decide whether a case set can pass at all.
struct InForce {
    bool enabled = true;       // Vietnamese typing on
    bool reedit_word = false;  // the word before the caret is taken back after a caret move
    lurvin_core::charset::Charset charset = lurvin_core::charset::Charset::Unicode;
};
InForce in_force(tap::Statics& statics);  // as the tap holds them now
// The line that names the setting to change before the set that LURVIN_TYPETEST_CASES asks
// for can pass; none when the settings in force let it run.
std::optional<std::string> missing_setting(const std::optional<std::string>& cases_variable,
                                           const InForce& now);

// An unsigned decimal number with at most one leading "+"; none for anything else.
std::optional<std::uint64_t> parse_count(const std::optional<std::string>& text);
std::uint32_t rounds(platform::Platform& platform);    // LURVIN_TYPETEST_ROUNDS, else 3
std::uint64_t stall_ms(platform::Platform& platform);  // LURVIN_TYPETEST_STALL, else 0

// The text the field must hold after typing `input` with these options.
std::u32string expected(const Case& c, const lurvin_core::config::Config& config, bool english);

// One planned key event of `type_keys`, at its time from the start of the text.
struct KeyEvent {
    std::chrono::nanoseconds at{0};
    std::int64_t keycode = 0;
    bool down = true;
    std::uint64_t flags = 0;
    std::u16string text;
    bool operator==(const KeyEvent&) const = default;
};
// Presses and releases of the text's keys in time order, every duration jittered by a factor
// from 0.7 to 1.299; characters without a key (digits among them) are skipped.
std::vector<KeyEvent> plan_keys(std::u32string_view text, std::uint32_t interval_ms,
                                std::uint32_t hold_ms, std::uint64_t& state);

// What one run works with. `text` is the test window's view (main thread only; none when
// typing into another application).
struct Context {
    platform::Platform& platform;
    tap::Statics& statics;
    lurvin_core::config::Config config;
    std::optional<std::string> target;
    std::optional<platform::TextView> text;
};

struct Summary {
    std::uint32_t passed = 0;
    std::uint32_t failed = 0;
    bool operator==(const Summary&) const = default;
};

// Main thread, in test mode with the tap running: the test window when there is no target,
// the test thread, and with LURVIN_TYPETEST_STALL the "stall:" timer on `action_target`.
// Whether the test thread started.
bool start(platform::Platform& platform, tap::Statics& statics,
           const lurvin_core::config::Config& config, const std::optional<std::string>& target,
           platform::Target* action_target);

// The body of the test thread. None when the pause mode could not run at all.
std::optional<Summary> run(const Context& ctx);

// ---- The keyboard, the field and the application in front.
void type_keys(platform::Platform& platform, std::u32string_view text, std::uint32_t interval_ms,
               std::uint32_t hold_ms, std::uint64_t& state);
void press_with(platform::Platform& platform, std::int64_t keycode, std::uint64_t flags);
std::optional<std::u32string> read_value(const Context& ctx);
void clear(const Context& ctx);
bool front_is(platform::Platform& platform, const std::optional<std::string>& target);
// Asks the frontmost application to expose its accessibility interface, so that its text can
// be read; some applications build it only when asked. Also used at every application switch
// while logging.
void enable_app_accessibility(platform::Platform& platform);

namespace on_main {
// Runs `work` on the main queue and waits for it; none when the main queue is gone.
template <class F>
auto call(platform::Platform& platform, F&& work) -> std::optional<std::invoke_result_t<F&>> {
    std::optional<std::invoke_result_t<F&>> result;
    platform.dispatch_sync_main([&] { result.emplace(work()); });
    return result;
}
}  // namespace on_main

}  // namespace lurvin_app::app::typetest
