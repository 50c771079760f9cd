#pragma once
// UTF-8 at the edges, UTF-32 inside the engine.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lurvin_core::text {

// Strict decode: nullopt on any ill-formed sequence (overlong forms, surrogates, > U+10FFFF).
std::optional<std::u32string> decode_utf8(std::string_view bytes);

// Lossy decode: every ill-formed sequence becomes U+FFFD.
std::u32string from_utf8(std::string_view bytes);

// Encode; a value that is not a scalar value is written as U+FFFD.
std::string to_utf8(std::u32string_view chars);
std::string to_utf8(char32_t c);

bool is_valid_utf8(std::string_view bytes);

// The length of the common beginning of `a` and `b`.
std::size_t common_prefix(std::u32string_view a, std::u32string_view b);

}  // namespace lurvin_core::text
