// UTF-8 edges and case mappings on arbitrary bytes: strict and lossy decoding agree, and what
// the engine writes back is always well-formed and reads back unchanged.
#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

// Aborting is what makes the fuzzer report the input as a crash and keep it.
void fail(const char* what) {
    std::fprintf(stderr, "text invariant broken: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lurvin_core;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const auto strict = text::decode_utf8(bytes);
    const std::u32string lossy = text::from_utf8(bytes);
    if (strict.has_value() != text::is_valid_utf8(bytes)) {
        fail("decode_utf8 and is_valid_utf8 disagree");
    }
    if (strict) {
        // Compared only for well-formed input, since lossy decoding also returns text where strict
        // decoding gives none.
        if (*strict != lossy) {
            fail("lossy decoding changed well-formed input");
        }
        // Byte for byte, as each scalar value has one valid encoding: were the overlong C0 80
        // accepted as U+0000, it would come back as the single byte 00.
        if (text::to_utf8(*strict) != bytes) {
            fail("well-formed input does not survive a round trip");
        }
    }
    const std::string written = text::to_utf8(lossy);
    // Runs for malformed input too; an empty optional equals no string, so a refusal to decode
    // fails here as well.
    if (text::decode_utf8(written) != lossy) {
        fail("encoded text does not read back");
    }

    for (char32_t c : lossy) {
        (void)unicode::is_alphabetic(c);
        (void)unicode::is_numeric(c);
        (void)unicode::is_white_space(c);
        // A full mapping may give several characters, as ß gives SS, so only an empty result is an
        // error.
        if (unicode::to_lower_full(c).empty() || unicode::to_upper_full(c).empty()) {
            fail("a full case mapping lost the character");
        }
        (void)unicode::to_lower(c);
        (void)unicode::to_upper(c);
    }
    (void)unicode::to_lower(lossy);
    (void)unicode::to_upper(lossy);
    return 0;
}
