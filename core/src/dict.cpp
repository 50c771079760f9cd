#include "lurvin_core/dict.hpp"

#include "lurvin_core/text.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace lurvin_core::dict {
namespace {

constexpr std::string_view KEYS[] = {
#include "dict_syllables.inc"
};

constexpr bool sorted_and_unique() {
    for (std::size_t i = 1; i < std::size(KEYS); ++i) {
        if (!(KEYS[i - 1] < KEYS[i])) return false;
    }
    return true;
}
// Binary search needs this; a hand edit of the data that breaks the order fails the build.
static_assert(sorted_and_unique(), "dictionary keys must ascend by bytes without duplicates");

// Longer than any key: a word that does not fit cannot be in the list.
constexpr std::size_t MAX_KEY = 64;

}  // namespace

constinit const std::span<const std::string_view> SYLLABLES{KEYS};

std::string key(std::span<const Letter> letters, std::uint8_t tone) {
    std::string out = text::to_utf8(letter::plain_text(letters));
    out += static_cast<char>('0' + tone);
    return out;
}

bool contains(std::span<const Letter> letters, std::uint8_t tone) {
    if (tone > 5) return false;
    // Built on the stack: this runs on every keystroke while the option is on.
    std::array<char, MAX_KEY> buf;
    std::size_t n = 0;
    auto append = [&](char32_t c) {
        const std::string bytes = text::to_utf8(c);  // at most 4 bytes: no heap
        if (n + bytes.size() > buf.size()) return false;
        std::copy(bytes.begin(), bytes.end(), buf.begin() + static_cast<std::ptrdiff_t>(n));
        n += bytes.size();
        return true;
    };
    for (const Letter& l : letters) {
        if (!append(l.plain())) return false;
    }
    if (!append(static_cast<char32_t>(U'0' + tone))) return false;
    const std::string_view k(buf.data(), n);
    return std::binary_search(std::begin(KEYS), std::end(KEYS), k);
}

}  // namespace lurvin_core::dict
