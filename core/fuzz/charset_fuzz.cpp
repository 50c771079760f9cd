// Charset conversion on arbitrary text: no crash, the Unicode forms read back what they wrote,
// every legacy code reads back as the letter it was written for, and an edit restated in legacy
// bytes turns the bytes of the old text into those of the new one.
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

// A character for a byte: mostly letters of the table and printable ASCII, as typing gives,
// and now and then one that no legacy charset codes.
char32_t edit_char(unsigned char b) {
    static constexpr std::array<char32_t, 8> kOther{U'ñ', U'中', U'\u0301', U'\U0001F600',
                                                   U'\u00A0', U'ǅ', U'ß', U'\uFFFD'};
    const auto table = charset::table();
    if (b < table.size()) return table[b].unicode;
    if (b >= 256 - kOther.size()) return kOther[b - (256 - kOther.size())];
    return U' ' + (b - table.size()) % 95;
}

// restate_edit against encoding both ends whole: `old_end` and `new_end` follow the same text,
// so deleting the restated count of bytes of the old end and typing the restated insert must
// leave the bytes of the new end; and a byte the two have in common at the start of what changes
// is not deleted and typed again.
void check_restated_edit(const std::u32string& old_end, const std::u32string& new_end,
                         Charset cs) {
    const std::u32string old_bytes = charset::encode(old_end, cs);
    const std::u32string new_bytes = charset::encode(new_end, cs);
    std::u32string insert = new_end;
    const std::size_t backspaces = charset::restate_edit(old_end, insert, cs);
    const std::u32string input = old_end + U" -> " + new_end;
    if (backspaces > old_bytes.size()) fail("the edit deletes more than the old end", cs, input);
    const std::u32string kept = old_bytes.substr(0, old_bytes.size() - backspaces);
    if (kept + insert != new_bytes) fail("the edit does not give the new end", cs, input);
    if (backspaces > 0 && !insert.empty() && old_bytes[kept.size()] == insert.front()) {
        fail("the edit deletes a byte only to type it again", cs, input);
    }
}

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

    // Edits: the bytes after the first make the old end, its first `split` characters; the new
    // end begins with `shared` of them and goes on with the rest.
    if (size >= 2) {
        std::u32string chars;
        for (std::size_t i = 2; i < size; ++i) chars += edit_char(data[i]);
        const std::size_t split = chars.empty() ? 0 : data[0] % (chars.size() + 1);
        const std::size_t shared = split == 0 ? 0 : data[1] % (split + 1);
        const std::u32string old_end = chars.substr(0, split);
        const std::u32string new_end = chars.substr(0, shared) + chars.substr(split);
        for (Charset cs : {Charset::Tcvn3, Charset::Vni}) check_restated_edit(old_end, new_end, cs);
    }
    return 0;
}
