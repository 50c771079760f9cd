/*
 * Decides whether one dotted version is newer than another, and shortens the homepage address for
 * display. is_newer compares piece by piece the numbers that parts and piece_number make, so 0.10
 * beats 0.9.
 */
#include "lurvin_prefs/update.hpp"

#include <algorithm>
#include <limits>

namespace lurvin_prefs::update {

namespace {

std::uint64_t piece_number(std::string_view piece) {
    if (piece.empty()) return 0;
    std::uint64_t n = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9') return 0;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so n * 10 + digit cannot wrap. 18446744073709551616 stops at
        // its last digit, 6, and counts as 0.
        if (n > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return 0;
        n = n * 10 + digit;
    }
    return n;
}

}  // namespace

std::vector<std::uint64_t> parts(std::string_view version) {
    // Pre-release and build suffixes do not take part: 0.8.0-rc1 is the same as 0.8.0.
    version = version.substr(0, version.find_first_of("-+"));
    std::vector<std::uint64_t> out;
    for (;;) {
        const std::size_t dot = version.find('.');
        // Without a dot, substr takes the whole rest, so even an empty version gives one piece, 0.
        out.push_back(piece_number(version.substr(0, dot)));
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return out;
}

bool is_newer(std::string_view a, std::string_view b) {
    const auto pa = parts(a);
    const auto pb = parts(b);
    const std::size_t n = std::max(pa.size(), pb.size());
    for (std::size_t i = 0; i < n; ++i) {
        // A missing piece counts as 0: 1.2 and 1.2.0 are equal, and neither is newer.
        const std::uint64_t x = i < pa.size() ? pa[i] : 0;
        const std::uint64_t y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

std::string_view homepage_label() {
    constexpr std::string_view scheme = "https://";
    std::string_view label = HOMEPAGE;
    while (label.substr(0, scheme.size()) == scheme) label.remove_prefix(scheme.size());
    return label;
}

}  // namespace lurvin_prefs::update
