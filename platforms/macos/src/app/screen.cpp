#include "lurvin_app/app/screen.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "lurvin_app/debug.hpp"
#include "lurvin_core/unicode.hpp"

namespace lurvin_app::app::screen {
namespace {

using platform::AxError;

// Long enough for the application to have moved its caret after the click or caret key.
constexpr auto REREAD_DELAY = std::chrono::milliseconds(80);

template <class T>
const T* value_of(const platform::AxResult& result) {
    if (result.error != AxError::success || !result.value) return nullptr;
    return std::get_if<T>(&*result.value);
}

std::u16string_view cut(std::u16string_view units, std::size_t from, std::size_t to) {
    from = std::min(from, units.size());
    to = std::clamp(to, from, units.size());
    return units.substr(from, to - from);
}

}  // namespace

bool is_alphanumeric(char32_t c) {
    if (c < 0x80) return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
    return lurvin_core::unicode::is_alphabetic(c) || lurvin_core::unicode::is_numeric(c);
}

std::optional<std::u16string> to_string(const std::optional<platform::AxValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* text = std::get_if<std::u16string>(&*value)) return *text;
    return std::nullopt;
}

std::optional<std::u32string> last_word(std::u32string_view text) {
    std::size_t start = text.size();
    while (start > 0 && is_alphanumeric(text[start - 1])) --start;
    if (start == text.size()) return std::nullopt;
    return std::u32string(text.substr(start));
}

std::optional<platform::Element> focused_element(platform::Platform& platform) {
    const auto system = platform.ax_system_wide();
    // An application that does not answer must not hold the tap thread for long.
    (void)platform.ax_set_messaging_timeout(system, MESSAGING_TIMEOUT);

    const auto focused_result = platform.ax_copy_attribute(system, "AXFocusedUIElement");
    if (const auto* focused = value_of<platform::Element>(focused_result)) return *focused;
    // Some applications (browsers, Electron) build their accessibility tree only when asked;
    // ask, so that the next read finds the element.
    const auto app_result = platform.ax_copy_attribute(system, "AXFocusedApplication");
    if (const auto* app = value_of<platform::Element>(app_result)) {
        (void)platform.ax_set_attribute(*app, "AXManualAccessibility", true);
    }
    return std::nullopt;
}

std::optional<AroundCaret> text_before_cursor(platform::Platform& platform, std::size_t after) {
    const auto focused = focused_element(platform);
    return focused ? text_around_caret(platform, *focused, after) : std::nullopt;
}

std::optional<AroundCaret> text_around_caret(platform::Platform& platform,
                                             platform::Element element, std::size_t after) {
    const auto range_result = platform.ax_copy_attribute(element, "AXSelectedTextRange");
    const auto* range = value_of<platform::Range>(range_result);
    // Only a caret: a selection would be replaced by the next key, and at the very start there
    // is nothing before it.
    if (!range || range->location < 1 || range->length != 0) return std::nullopt;
    const auto location = static_cast<std::size_t>(range->location);
    const std::size_t start = location > WINDOW_UNITS ? location - WINDOW_UNITS : 0;
    const platform::Range wanted{static_cast<std::int64_t>(start),
                                 static_cast<std::int64_t>(location - start + after)};

    std::u16string before_units;
    std::u16string after_units;
    const auto piece =
        platform.ax_copy_parameterized_attribute(element, "AXStringForRange", wanted);
    if (piece.error == AxError::success && piece.value) {
        const auto* text = std::get_if<std::u16string>(&*piece.value);
        if (!text) return std::nullopt;
        const std::size_t split = std::min(text->size(), location - start);
        before_units = text->substr(0, split);
        after_units = text->substr(split);
    } else {
        // Not every element answers the ranged read; the whole value does as well.
        const auto value = platform.ax_copy_attribute(element, "AXValue");
        const auto text = value.error == AxError::success ? to_string(value.value) : std::nullopt;
        if (!text) return std::nullopt;
        before_units = std::u16string(cut(*text, start, location));
        after_units = std::u16string(cut(*text, location, location + after));
    }

    // The window may begin inside a surrogate pair; half a character is no word.
    auto before = platform::from_utf16(before_units);
    auto rest = platform::from_utf16(after_units);
    if (!before || !rest) return std::nullopt;
    return AroundCaret{std::move(*before), std::move(*rest)};
}

std::optional<std::u32string> word_for_reread(const std::optional<AroundCaret>& around) {
    if (!around) return std::nullopt;
    // A caret inside a word: the next letter would split it, not continue it.
    if (!around->after.empty() && is_alphanumeric(around->after.front())) return std::nullopt;
    return last_word(around->before);
}

void reread(platform::Platform& platform, tap::Statics& statics, std::uint64_t generation) {
    platform.sleep_for(REREAD_DELAY);
    if (statics.REREAD_GENERATION.load() != generation) return;
    const auto element = focused_element(platform);
    const auto word =
        element ? word_for_reread(text_around_caret(platform, *element, 1)) : std::nullopt;
    debug::log("đọc lại sau khi dời con trỏ: {}", debug::dbg(word));
    if (!word) return;
    std::lock_guard lock(statics.pending_word_mutex);
    // Tested again after the read: a key pressed or another application in front meanwhile
    // makes the word stale.
    if (statics.REREAD_GENERATION.load() == generation) {
        statics.PENDING_WORD = tap::PendingWord{generation, *word, *element};
    }
}

}  // namespace lurvin_app::app::screen
