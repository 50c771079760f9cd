/*
 * Lists the running processes through ps and picks out the names of other input methods.
 * process_names runs the command and hands its output to parse_process_names, which cuts it into
 * trimmed lines; other_ime_names filters such a list. When ps cannot be run or misses the deadline
 * the list is empty, which a caller cannot tell from finding no process.
 */
#include "lurvin_prefs/ime.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_prefs/process.hpp"

namespace lurvin_prefs::ime {

namespace {

namespace text = lurvin_core::text;
namespace unicode = lurvin_core::unicode;

// Process names of the other input methods, lower case, without version or ".exe" tails.
constexpr std::array<std::u32string_view, 7> OTHER_IMES = {
    U"unikey", U"unikeynt", U"openkey", U"evkey", U"gotiengviet", U"vietkey", U"phtv",
};

std::u32string_view trim(std::u32string_view s) {
    while (!s.empty() && unicode::is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && unicode::is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

bool is_version_tail(char32_t c) { return (c >= U'0' && c <= U'9') || c == U'-' || c == U'_'; }

// The ".exe" goes before the version tail, as the digits stand in front of it: "EVKey64.exe"
// becomes "evkey64", then "evkey". The rest must equal an entry whole; a longer name that merely
// contains one does not match.
bool is_other_ime(std::u32string_view name) {
    std::u32string key = unicode::to_lower(trim(name));
    std::u32string_view k = key;
    if (k.ends_with(U".exe")) {
        k.remove_suffix(4);
        if (k.empty()) return false;
    }
    while (!k.empty() && is_version_tail(k.back())) k.remove_suffix(1);
    if (k.empty()) return false;
    return std::find(OTHER_IMES.begin(), OTHER_IMES.end(), k) != OTHER_IMES.end();
}

}  // namespace

std::vector<std::string> process_names() {
    // Both programs ask on their main thread; a hung "ps" may stall them this long at most.
    constexpr std::chrono::seconds PS_DEADLINE{3};
    // The empty title in "comm=" suppresses the heading line, which would otherwise be read as a
    // process.
    const auto result = process::run("/bin/ps", {"-axco", "comm="}, PS_DEADLINE, process::Stderr::Null);
    if (!result) return {};
    return parse_process_names(result->out);
}

std::vector<std::string> parse_process_names(std::string_view ps_output) {
    const std::u32string all = text::from_utf8(ps_output);
    std::vector<std::string> names;
    std::u32string_view rest = all;
    while (!rest.empty()) {
        const size_t end = rest.find(U'\n');
        std::u32string_view line = rest.substr(0, end);
        rest = end == std::u32string_view::npos ? std::u32string_view{} : rest.substr(end + 1);
        if (line.ends_with(U'\r')) line.remove_suffix(1);
        line = trim(line);
        if (!line.empty()) names.push_back(text::to_utf8(line));
    }
    return names;
}

std::vector<std::string> other_ime_names(const std::vector<std::string>& names) {
    std::vector<std::string> found;
    std::vector<std::u32string> seen;
    for (const auto& name : names) {
        const std::u32string wide = text::from_utf8(name);
        if (!is_other_ime(wide)) continue;
        // Duplicates are judged on the whole name without case, not on the stripped one: "UniKey"
        // and "unikey" give one entry in the first spelling, "EVKey" and "EVKey64" give two.
        std::u32string folded = unicode::to_lower(wide);
        if (std::find(seen.begin(), seen.end(), folded) != seen.end()) continue;
        seen.push_back(std::move(folded));
        found.push_back(name);
    }
    return found;
}

}  // namespace lurvin_prefs::ime
