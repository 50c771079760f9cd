/*
 * Turns launch arguments into a start page with an optional document number, and an optional text
 * into a window height. Input that does not parse raises no error: the page already chosen or the
 * default height stands. Both number readers drop one leading plus, which std::from_chars refuses.
 */
#include "lurvin_settings/start.hpp"

#include <charconv>
#include <cmath>

namespace lurvin_settings::start {

std::optional<std::uint64_t> parse_doc(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Digits alone can still overflow: 18446744073709551616, one past the 64-bit maximum, gives
    // nullopt.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

Choice choose_page(const std::vector<std::string>& args, Page start) {
    Choice choice{start, std::nullopt};
    if (args.size() < 2) return choice;
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--page") continue;
        if (auto page = page_from_slug(args[i + 1])) choice.page = *page;
        break;
    }
    // Runs after the page search so a valid number overrides it: "--doc 7" ends on Page::Legal,
    // "--doc abc" keeps the page.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--doc") continue;
        if (auto doc = parse_doc(args[i + 1])) {
            choice.doc = doc;
            choice.page = Page::Legal;
        }
        // Only the first "--doc" counts, even when its value is unusable.
        break;
    }
    return choice;
}

float start_height(const std::optional<std::string>& value) {
    if (!value) return DEFAULT_HEIGHT;
    std::string_view text = *value;
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return DEFAULT_HEIGHT;
    float height = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), height);
    // A partly read text is refused whole: "600px" stops at the p.
    if (ec != std::errc() || end != text.data() + text.size()) return DEFAULT_HEIGHT;
    // A window cannot be infinitely tall, nor have no height at all.
    if (!std::isfinite(height) || height <= 0) return DEFAULT_HEIGHT;
    return height;
}

}  // namespace lurvin_settings::start
