// Charset conversion on arbitrary text: no crash, the Unicode forms read back what they wrote,
// and every legacy code reads back as the letter it was written for.
#include "lurvin_core/charset.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace lurvin_core;
using charset::Charset;

constexpr std::array<Charset, 5> kAll{Charset::Unicode, Charset::Composite, Charset::Tcvn3,
                                      Charset::Vni, Charset::Cp1258};

[[noreturn]] void fail(const char* what, Charset cs, const std::u32string& input) {
    std::fprintf(stderr, "charset invariant broken (%s): %s for \"%s\"\n",
                 std::string(charset::name(cs)).c_str(), what, text::to_utf8(input).c_str());
    std::abort();
}

bool is_combining_mark(char32_t c) { return c >= 0x300 && c <= 0x36F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u32string unicode_text = text::from_utf8(bytes);
    std::u32string bytes_as_legacy;  // one character per byte, as legacy text travels
    for (unsigned char b : bytes) {
        bytes_as_legacy += static_cast<char32_t>(b);
    }

    // Anything at all converts without failing.
    for (Charset cs : kAll) {
        (void)charset::encode(unicode_text, cs);
        (void)charset::decode_legacy(unicode_text, cs);
        (void)charset::decode_legacy(bytes_as_legacy, cs);
    }

    // The Unicode forms: text without combining marks of its own survives a round trip.
    std::u32string plain;
    for (char32_t c : unicode_text) {
        if (!is_combining_mark(c)) {
            plain += c;
        }
    }
    for (Charset cs : {Charset::Unicode, Charset::Composite, Charset::Cp1258}) {
        if (charset::decode_legacy(charset::encode(plain, cs), cs) != plain) {
            fail("round trip changed the text", cs, plain);
        }
    }

    // The legacy forms: letters of the table, each followed by a separator (a legacy mark byte
    // right after an ASCII letter would be read as part of that letter), come back as
    // themselves, or in lower case where the charset has no capital for them.
    const auto table = charset::table();
    std::u32string letters;
    for (unsigned char b : bytes) {
        letters += table[b % table.size()].unicode;
        letters += U" .,0-\n"[(b / table.size()) % 6];
    }
    for (Charset cs : {Charset::Tcvn3, Charset::Vni}) {
        const std::u32string encoded = charset::encode(letters, cs);
        for (char32_t c : encoded) {
            if (c > 0xFF) {
                fail("a legacy form holds a character above one byte", cs, letters);
            }
        }
        const std::u32string back = charset::decode_legacy(encoded, cs);
        if (back.size() != letters.size()) {
            fail("the letters do not read back one by one", cs, letters);
        }
        for (std::size_t i = 0; i < back.size(); ++i) {
            if (back[i] != letters[i] && back[i] != unicode::to_lower(letters[i])) {
                fail("a letter reads back as another", cs, letters);
            }
        }
    }
    return 0;
}
