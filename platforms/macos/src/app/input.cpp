#include "lurvin_app/app/input.hpp"

#include <chrono>

namespace lurvin_app::app::input {
namespace {

using platform::Event;

constexpr std::int64_t KEY_DELETE = 51;
constexpr std::int64_t KEY_LEFT = 123;
constexpr std::int64_t KEY_TEXT = 66;  // carries only the Unicode text set on its events
constexpr std::size_t CHUNK_UNITS = 20;
// Some applications lose keys that come faster than they can take them; per-key sending
// leaves them this much time after every press and release.
constexpr auto PER_KEY_PAUSE = std::chrono::milliseconds(2);

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }

// A press and a release from the program's private event source.
void post_pair(platform::Platform& platform, platform::TapProxy proxy, std::int64_t keycode,
               std::uint64_t flags, std::u16string_view text) {
    for (const bool down : {true, false}) {
        Event e = Event::keyboard(platform::source_state::private_state, keycode, down);
        e.flags = flags;
        e.text = std::u16string(text);
        e.set_integer_field(platform::field::source_user_data, tap::SYNTHETIC_MARKER);
        platform.tap_post(proxy, e);
    }
}

}  // namespace

std::vector<std::u16string_view> chunks(std::u16string_view text, std::size_t max_units) {
    std::vector<std::u16string_view> out;
    while (!text.empty()) {
        std::size_t n = std::min(max_units, text.size());
        // Never end a piece between the two halves of a pair: an application would get two
        // lone surrogates and show two replacement marks instead of one character.
        if (n < text.size() && n > 1 && is_high_surrogate(text[n - 1])) --n;
        out.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return out;
}

void send_replace(platform::Platform& platform, const tap::Statics& statics,
                  platform::TapProxy proxy, std::size_t backspaces, std::u32string_view insert) {
    const bool select_delete = statics.SELECT_DELETE.load();
    const bool per_key = statics.SEND_PER_KEY.load();

    for (std::size_t i = 0; i < backspaces; ++i) {
        if (select_delete) {
            post_pair(platform, proxy, KEY_LEFT, platform::flag::shift, {});
        } else {
            post_pair(platform, proxy, KEY_DELETE, 0, {});
        }
        if (per_key) platform.sleep_for(PER_KEY_PAUSE);
    }
    // Without text to type over it, the selection is removed with one Delete.
    if (select_delete && backspaces > 0 && insert.empty()) {
        post_pair(platform, proxy, KEY_DELETE, 0, {});
    }

    if (per_key) {
        for (const char32_t c : insert) {
            post_pair(platform, proxy, KEY_TEXT, 0, platform::to_utf16(std::u32string_view(&c, 1)));
            platform.sleep_for(PER_KEY_PAUSE);
        }
        return;
    }
    const auto units = platform::to_utf16(insert);
    for (const auto chunk : chunks(units, CHUNK_UNITS)) {
        post_pair(platform, proxy, KEY_TEXT, 0, chunk);
    }
}

}  // namespace lurvin_app::app::input
