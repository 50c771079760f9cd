#pragma once
// The word before the caret, read through Accessibility from the focused text element of the
// front application: after a click or a caret key (on a short-lived thread, with the re-edit
// option on) and after keys the tap missed, so that the next letter continues that word.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "lurvin_app/app/tap.hpp"
#include "lurvin_app/platform.hpp"

namespace lurvin_app::app::screen {

inline constexpr std::size_t WINDOW_UNITS = 24;      // UTF-16 units read before the caret
inline constexpr float MESSAGING_TIMEOUT = 0.15f;    // seconds per Accessibility request

struct AroundCaret {
    std::u32string before;  // at most WINDOW_UNITS units before the caret
    std::u32string after;   // at most the units asked for
    bool operator==(const AroundCaret&) const = default;
};

// The focused element of the front application. When there is none, the application is asked
// to expose its accessibility interface, so that the next request finds one.
std::optional<platform::Element> focused_element(platform::Platform& platform);

// The text around the caret of that element, or of the focused one. None when there is no
// caret (a selection, or the very start), nothing can be read, or the text is not valid UTF-16.
std::optional<AroundCaret> text_around_caret(platform::Platform& platform,
                                             platform::Element element, std::size_t after);
std::optional<AroundCaret> text_before_cursor(platform::Platform& platform, std::size_t after);

// The run of letters and digits that ends the text; none when the text ends otherwise.
std::optional<std::u32string> last_word(std::u32string_view text);

// A value's text when it is a string.
std::optional<std::u16string> to_string(const std::optional<platform::AxValue>& value);

// ASCII letters and digits and every Unicode alphabetic or numeric character.
bool is_alphanumeric(char32_t c);

// The word a re-read hands over: none when nothing was read, or when the caret stands inside
// a word (the text after it starts with a letter or digit).
std::optional<std::u32string> word_for_reread(const std::optional<AroundCaret>& around);

// The body of one "lurvin-reread" thread: waits 80 ms, reads, and stores the word with the
// element it was read from in PENDING_WORD while its request is still the newest.
void reread(platform::Platform& platform, tap::Statics& statics, std::uint64_t generation);

}  // namespace lurvin_app::app::screen
