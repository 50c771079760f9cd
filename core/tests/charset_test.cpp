#include "lurvin_core/charset.hpp"

#include "support/printable.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"

using namespace lurvin_core;
using charset::Charset;
using charset::decode_legacy;
using charset::encode;

using lurvin_test::printable;

namespace {

// Every letter of the table, spelled out independently of it, in the order the table must have.
constexpr std::u32string_view kLetters =
    U"áàảãạÁÀẢÃẠăắằẳẵặĂẮẰẲẴẶâấầẩẫậÂẤẦẨẪẬéèẻẽẹÉÈẺẼẸêếềểễệÊẾỀỂỄỆíìỉĩịÍÌỈĨỊóòỏõọÓÒỎÕỌ"
    U"ôốồổỗộÔỐỒỔỖỘơớờởỡợƠỚỜỞỠỢúùủũụÚÙỦŨỤưứừửữựƯỨỪỬỮỰýỳỷỹỵÝỲỶỸỴđĐ";

constexpr Charset kAll[] = {Charset::Unicode, Charset::Composite, Charset::Tcvn3, Charset::Vni,
                            Charset::Cp1258};


// TCVN3 codes the lower case and the untoned capitals only.
bool has_tcvn3_code(char32_t c) {
    return unicode::to_lower(c) == c ||
           std::u32string_view(U"ĂÂÊÔƠƯĐ").find(c) != std::u32string_view::npos;
}

// What a Unicode text becomes after a trip through TCVN3: the toned capitals in lower case.
std::u32string through_tcvn3(std::u32string_view s) {
    std::u32string out;
    for (char32_t c : s) {
        const bool letter = kLetters.find(c) != std::u32string_view::npos;
        out.push_back(!letter || has_tcvn3_code(c) ? c : unicode::to_lower(c));
    }
    return out;
}

// Legacy text holds one character per byte.
std::string to_bytes(std::u32string_view legacy) {
    std::string out;
    for (char32_t c : legacy)
        out.push_back(static_cast<char>(static_cast<unsigned char>(c)));
    return out;
}

// glibc's converters serve as an oracle that shares no code or data with ours.
std::optional<std::string> iconv_convert(const char* to, const char* from, const std::string& in) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    std::size_t src_left = in.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    bool ok = iconv(cd, &src, &src_left, &dst, &dst_left) != static_cast<std::size_t>(-1);
    // Converters that wait for a combining mark hold the last letter back until flushed.
    ok = ok && iconv(cd, nullptr, nullptr, &dst, &dst_left) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace

TEST(Charset, DebugTextOfAnOptionalCharset) {
    EXPECT_EQ(charset::debug_text(std::nullopt), "None");
    EXPECT_EQ(charset::debug_text(Charset::Unicode), "Some(Unicode)");
    EXPECT_EQ(charset::debug_text(Charset::Composite), "Some(Composite)");
    EXPECT_EQ(charset::debug_text(Charset::Tcvn3), "Some(Tcvn3)");
    EXPECT_EQ(charset::debug_text(Charset::Vni), "Some(Vni)");
    EXPECT_EQ(charset::debug_text(Charset::Cp1258), "Some(Cp1258)");
}

TEST(CharsetTable, HoldsEveryLetterOnceInFamilyOrder) {
    const auto rows = charset::table();
    ASSERT_EQ(rows.size(), kLetters.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].unicode, kLetters[i]) << "row " << i;
        EXPECT_FALSE(rows[i].vni.empty()) << "row " << i;
        EXPECT_FALSE(rows[i].cp1258.empty()) << "row " << i;
        EXPECT_EQ(rows[i].tcvn3.size(), has_tcvn3_code(rows[i].unicode) ? 1u : 0u) << "row " << i;
        for (char32_t c : rows[i].tcvn3)
            EXPECT_LT(c, 0x100u) << "row " << i;
        for (char32_t c : rows[i].vni)
            EXPECT_LT(c, 0x100u) << "row " << i;
    }
}

TEST(CharsetTable, TellingRows) {
    struct Case {
        char32_t letter;
        std::u32string_view tcvn3, vni, cp1258;
    };
    const Case cases[] = {
        {U'á', U"\u00B8", U"a\u00F9", U"á"},
        {U'ả', U"\u00B6", U"a\u00FB", U"a\u0309"},
        {U'Á', U"", U"A\u00D9", U"Á"},
        {U'ă', U"\u00A8", U"a\u00EA", U"ă"},
        {U'Ă', U"\u00A1", U"A\u00CA", U"Ă"},
        {U'ắ', U"\u00BE", U"a\u00E9", U"ă\u0301"},
        {U'ệ', U"\u00D6", U"e\u00E4", U"ê\u0323"},
        {U'í', U"\u00DD", U"\u00ED", U"í"},
        {U'ỉ', U"\u00D8", U"\u00E6", U"i\u0309"},
        {U'ơ', U"\u00AC", U"\u00F4", U"ơ"},
        {U'ợ', U"\u00EE", U"\u00F4\u00EF", U"ơ\u0323"},
        {U'ư', U"\u00AD", U"\u00F6", U"ư"},
        {U'ỵ', U"\u00FE", U"\u00EE", U"y\u0323"},
        {U'Ỵ', U"", U"\u00CE", U"Y\u0323"},
        {U'đ', U"\u00AE", U"\u00F1", U"đ"},
        {U'Đ', U"\u00A7", U"\u00D1", U"Đ"},
    };
    for (const Case& c : cases) {
        const auto rows = charset::table();
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](auto& r) { return r.unicode == c.letter; });
        ASSERT_NE(row, rows.end()) << printable(std::u32string(1, c.letter));
        EXPECT_EQ(row->tcvn3, c.tcvn3) << text::to_utf8(c.letter);
        EXPECT_EQ(row->vni, c.vni) << text::to_utf8(c.letter);
        EXPECT_EQ(row->cp1258, c.cp1258) << text::to_utf8(c.letter);
        const std::u32string letter(1, c.letter);
        EXPECT_EQ(encode(letter, Charset::Vni), c.vni) << text::to_utf8(c.letter);
        EXPECT_EQ(encode(letter, Charset::Cp1258), c.cp1258) << text::to_utf8(c.letter);
        if (!c.tcvn3.empty()) {
            EXPECT_EQ(encode(letter, Charset::Tcvn3), c.tcvn3);
        }
    }
}

TEST(CharsetConvert, Examples) {
    struct Case {
        std::u32string_view in;
        Charset cs;
        std::u32string_view encoded;
    };
    const Case encodes[] = {
        {U"Tiếng", Charset::Tcvn3, U"Ti\u00D5ng"},
        {U"TIẾNG", Charset::Tcvn3, U"TI\u00D5NG"},  // toned capital falls back to its lower case
        {U"Việt", Charset::Vni, U"Vie\u00E4t"},
        {U"Việt", Charset::Composite, U"Viê\u0323t"},
        {U"ĐƯỜNG", Charset::Vni, U"\u00D1\u00D6\u00D4\u00D8NG"},
        {U"ĐƯỜNG", Charset::Tcvn3, U"\u00A7\u00A6\u00EANG"},
        {U"Người", Charset::Cp1258, U"Ngươ\u0300i"},
        {U"ấ Ấ", Charset::Composite, U"â\u0301 Â\u0301"},
        {U"đ", Charset::Composite, U"đ"},
        // Whatever has no code passes unchanged: ASCII, Latin-1 punctuation, other scripts.
        {U"x1 ¿ñ ß 中 😀", Charset::Tcvn3, U"x1 ¿ñ ß 中 😀"},
        {U"x1 ¿ñ ß 中 😀", Charset::Vni, U"x1 ¿ñ ß 中 😀"},
        {U"x1 ¿ñ ß 中 😀", Charset::Cp1258, U"x1 ¿ñ ß 中 😀"},
        {U"x1 ¿ñ ß 中 😀", Charset::Composite, U"x1 ¿ñ ß 中 😀"},
        {U"Việt", Charset::Unicode, U"Việt"},
    };
    for (const Case& c : encodes) {
        EXPECT_EQ(printable(encode(c.in, c.cs)), printable(c.encoded))
            << text::to_utf8(c.in) << " in " << charset::name(c.cs);
    }

    const Case decodes[] = {
        {U"Vi\u00EA\u0323t", Charset::Composite, U"Việt"},
        {U"Vie\u00E4t", Charset::Vni, U"Việt"},
        {U"y\u00EF Y\u00CF", Charset::Vni,
         U"ỵ Ỵ"},                          // base plus dot-below byte, as some texts write it
        {U"a\u00F9", Charset::Vni, U"á"},  // longest match: not "a" and "ù"
        {U"\u00F4\u00EF", Charset::Vni, U"ợ"},
        {U"\u00F9", Charset::Vni, U"\u00F9"},  // a lone mark byte stays as it is
        {U"Ti\u00D5ng \u00A7", Charset::Tcvn3, U"Tiếng Đ"},
        {U"a\u0302\u0301", Charset::Composite, U"ấ"},
        {U"i\u0302", Charset::Composite, U"i"},  // the circumflex is absorbed
        {U"b\u0301", Charset::Composite, U"b\u0301"},
        {U"\u0301a", Charset::Composite, U"\u0301a"},
        {U"á\u0300", Charset::Cp1258, U"à"},  // a second tone replaces the first
        {U"Ơ\u0323", Charset::Cp1258, U"Ợ"},
        {U"ố\u031B", Charset::Unicode, U"ớ"},  // the horn replaces the circumflex, tone kept
        {U"ấ\u031B", Charset::Unicode, U"á"},  // consumed though "a" cannot show a horn
        {U"a\u0306\u0309", Charset::Unicode, U"ẳ"},
        {U"đ\u0301", Charset::Unicode, U"đ\u0301"},
    };
    for (const Case& c : decodes) {
        EXPECT_EQ(printable(decode_legacy(c.in, c.cs)), printable(c.encoded))
            << printable(c.in) << " from " << charset::name(c.cs);
    }
}

TEST(CharsetConvert, EveryLetterRoundTripsInEveryForm) {
    for (Charset cs : kAll) {
        for (char32_t c : kLetters) {
            const std::u32string letter(1, c);
            const std::u32string encoded = encode(letter, cs);
            const std::u32string expected = cs == Charset::Tcvn3 ? through_tcvn3(letter) : letter;
            EXPECT_EQ(decode_legacy(encoded, cs), expected)
                << text::to_utf8(letter) << " in " << charset::name(cs) << " as " << printable(encoded);
        }
        // Whole text: letters next to each other and next to ASCII must not run together.
        std::u32string mixed;
        for (char32_t c : kLetters)
            mixed += std::u32string(1, c) + U"a" + std::u32string(1, c) + U"Y ";
        const std::u32string expected = cs == Charset::Tcvn3 ? through_tcvn3(mixed) : mixed;
        EXPECT_EQ(printable(decode_legacy(encode(mixed, cs), cs)), printable(expected))
            << charset::name(cs);
    }
    // The Windows-1258 form is either the letter itself or the letter with its tone split off.
    for (const auto& row : charset::table()) {
        const std::u32string letter(1, row.unicode);
        EXPECT_TRUE(row.cp1258 == letter || row.cp1258 == encode(letter, Charset::Composite))
            << text::to_utf8(letter);
    }
}

// The typing engine restates its answers, edits of a word's end, in legacy characters. Applied
// to the legacy text, the edit must give the new text's legacy form, and it must keep all that
// the two legacy forms begin with: a host that is told to delete more rewrites, and flickers.
TEST(CharsetRestateEdit, GivesTheNewTextKeepingWhatItCan) {
    struct Case {
        std::u32string_view before;  // text before the end that is edited, left alone
        std::u32string_view old_end;
        std::u32string_view new_end;
    };
    const Case cases[] = {
        {U"vi", U"êt", U"ệt"},  // viêt, the tone key
        {U"", U"a", U"á"},      // in VNI Windows, a base letter that gains a tone
        {U"t", U"ấ", U"Ấ"},     // TCVN3 codes ấ and Ấ alike
        {U"", U"ẤẤ", U"ấấx"},
        {U"", U"\u00B8", U"á"},   // a Latin-1 character that is the TCVN3 byte of á
        {U"", U"á", U"a\u00F9"},  // á against its own VNI bytes
        {U"x", U"", U"ươ"},       // nothing deleted
        {U"đi", U"ên", U""},      // nothing typed
        {U"", U"", U""},
        {U"ab", U"cßd", U"c中ñ"},  // characters outside the table
        {U"", U"a", U"ờß"},  // ờ is byte EA, ê in Unicode
        {U"", U"ñ", U"á"},
        {U"", U"İ", U"i"},         // a capital whose lower case is ASCII
        {U"", U"ǅa", U"ǆà"},
        {U"", U"q", kLetters.substr(0, 20)},  // longer than the room kept on the stack
        {U"", U"q", kLetters},  // longer than any room kept inline
        {U"", kLetters, U"ỵ"},
        {U"", std::u32string_view(U"\0a", 2), std::u32string_view(U"\0á", 2)},  // a NUL
    };
    for (Charset cs : {Charset::Tcvn3, Charset::Vni}) {
        for (const Case& c : cases) {
            const std::u32string old_text = std::u32string(c.before) + std::u32string(c.old_end);
            const std::u32string new_text = std::u32string(c.before) + std::u32string(c.new_end);
            const std::u32string old_bytes = encode(old_text, cs);
            const std::u32string new_bytes = encode(new_text, cs);
            std::u32string insert(c.new_end);
            const std::size_t backspaces = charset::restate_edit(c.old_end, insert, cs);
            const std::string what = std::string(charset::name(cs)) + ", " + printable(old_text) +
                                     " to " + printable(new_text);
            ASSERT_LE(backspaces, old_bytes.size()) << what;
            EXPECT_EQ(printable(old_bytes.substr(0, old_bytes.size() - backspaces) + insert),
                      printable(new_bytes))
                << what;
            EXPECT_EQ(backspaces, old_bytes.size() - text::common_prefix(old_bytes, new_bytes))
                << what;
        }
    }
}

TEST(CharsetRestateEdit, TellingEdits) {
    struct Case {
        Charset cs;
        std::u32string_view old_end, new_end;
        std::size_t backspaces;
        std::u32string_view insert;
    };
    const Case cases[] = {
        {Charset::Vni, U"a", U"á", 0, U"\u00F9"},     // á = a F9: the mark byte only
        {Charset::Vni, U"á", U"a", 1, U""},           // and back
        {Charset::Vni, U"êt", U"ệt", 2, U"\u00E4t"},  // ê = e E2, ệ = e E4
        {Charset::Tcvn3, U"êt", U"ệt", 2, U"\u00D6t"},
        {Charset::Tcvn3, U"Ấ", U"ấ", 0, U""},        // the same byte
        {Charset::Tcvn3, U"đ", U"Đ", 1, U"\u00A7"},  // Đ has a code of its own
    };
    for (const Case& c : cases) {
        std::u32string insert(c.new_end);
        EXPECT_EQ(charset::restate_edit(c.old_end, insert, c.cs), c.backspaces)
            << charset::name(c.cs) << ", " << printable(c.old_end) << " to "
            << printable(c.new_end);
        EXPECT_EQ(printable(insert), printable(c.insert))
            << charset::name(c.cs) << ", " << printable(c.old_end) << " to "
            << printable(c.new_end);
    }
}

TEST(CharsetConvert, TcvnCapitalsWithoutCodeFallBackToLowerCase) {
    for (const auto& row : charset::table()) {
        if (!row.tcvn3.empty()) continue;
        const std::u32string encoded = encode(std::u32string(1, row.unicode), Charset::Tcvn3);
        const char32_t lower = unicode::to_lower(row.unicode);
        EXPECT_EQ(encoded, encode(std::u32string(1, lower), Charset::Tcvn3))
            << text::to_utf8(row.unicode);
        EXPECT_EQ(decode_legacy(encoded, Charset::Tcvn3), std::u32string(1, lower));
    }
}

// glibc's CP1258 converter decomposes the letters Windows-1258 lacks into base plus combining
// tone exactly as our Windows-1258 form does, so the two must agree byte for byte on all 134.
TEST(CharsetOracle, Cp1258FormAgreesWithGlibc) {
    for (const auto& row : charset::table()) {
        const std::string letter = text::to_utf8(row.unicode);
        const auto bytes = iconv_convert("CP1258", "UTF-8", letter);
        ASSERT_TRUE(bytes.has_value()) << "glibc cannot convert " << letter << " to CP1258";
        const std::string ours =
            text::to_utf8(encode(std::u32string(1, row.unicode), Charset::Cp1258));
        EXPECT_EQ(iconv_convert("CP1258", "UTF-8", ours), bytes) << letter;
        // Byte by byte, so that glibc cannot recompose: the characters of our form, in order.
        std::string split;
        for (char b : *bytes)
            split += iconv_convert("UTF-8", "CP1258", std::string(1, b)).value_or("?");
        EXPECT_EQ(split, ours) << letter;
        // And glibc reads the bytes back as the precomposed letter.
        EXPECT_EQ(iconv_convert("UTF-8", "CP1258", *bytes), letter) << letter;
    }
}

// glibc's TCVN5712-1 is the VN1 variant of the standard. It shares every byte of VN3 for the
// lower case and for the untoned capitals Ă Â Ê Ô Ơ Ư Đ, but it also gives the toned capitals
// codes (in C0 controls and in slots VN3 leaves free). VN3, which we write, has none for them:
// those rows differ by design and are checked by the fallback test above instead.
TEST(CharsetOracle, TcvnBytesAgreeWithGlibcWhereVn1AndVn3Share) {
    int compared = 0;
    for (const auto& row : charset::table()) {
        if (row.tcvn3.empty()) continue;
        const std::string letter = text::to_utf8(row.unicode);
        const auto bytes = iconv_convert("TCVN5712-1", "UTF-8", letter);
        ASSERT_TRUE(bytes.has_value()) << "glibc cannot convert " << letter << " to TCVN5712-1";
        EXPECT_EQ(*bytes, to_bytes(row.tcvn3)) << letter;
        EXPECT_EQ(iconv_convert("UTF-8", "TCVN5712-1", to_bytes(row.tcvn3)), letter) << letter;
        ++compared;
    }
    EXPECT_EQ(compared, 67 + 7);  // 66 lower-case vowels and đ, plus the untoned capitals
}
