// Typing in the legacy charsets: the engine composes in Unicode and answers in legacy bytes.

#include "support/printable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lurvin_core/charset.hpp"
#include "lurvin_core/config.hpp"
#include "lurvin_core/engine.hpp"
#include "lurvin_core/text.hpp"

using namespace lurvin_core;
using charset::Charset;
using config::Method;
using engine::Engine;
using engine::Key;
using engine::Output;

using lurvin_test::printable;

namespace {

// 0x08 is Backspace, 0x1B Escape, a line feed Return (a boundary).
Key key_of(char32_t c) {
    switch (c) {
        case 0x08:
            return Key::backspace();
        case 0x1B:
            return Key::escape();
        case U'\n':
            return Key::boundary();
        default:
            return Key::character(c);
    }
}

config::Config config_of(Charset cs, Method method = Method::Telex) {
    config::Config cfg;
    cfg.charset = cs;
    cfg.method = method;
    return cfg;
}



// Types `keys` into an engine with `cfg` and into its twin in Unicode: after every key the legacy
// screen must be the Unicode screen encoded, or a wrong count has left half a letter behind or
// eaten a character before the word.
void expect_screens_agree(const config::Config& cfg, std::u32string_view keys) {
    Engine legacy(cfg);
    config::Config unicode_cfg = cfg;
    unicode_cfg.charset = Charset::Unicode;
    Engine unicode(unicode_cfg);
    std::u32string legacy_screen, unicode_screen;
    std::u32string typed;
    for (char32_t k : keys) {
        typed.push_back(k);
        const Key key = key_of(k);
        apply(legacy_screen, key, legacy.process(key));
        apply(unicode_screen, key, unicode.process(key));
        ASSERT_EQ(printable(legacy_screen), printable(charset::encode(unicode_screen, cfg.charset)))
            << charset::name(cfg.charset) << ", after " << printable(typed);
    }
}

struct Step {
    char32_t key;
    Output expected;
};

void expect_outputs(Engine engine, const std::vector<Step>& steps, const char* what) {
    std::u32string typed;
    for (const Step& step : steps) {
        typed.push_back(step.key);
        const Output out = engine.process(key_of(step.key));
        EXPECT_EQ(engine::debug_text(out), engine::debug_text(step.expected))
            << what << ", after " << printable(typed);
    }
}

Output pass() {
    return Output::pass_through();
}
Output replace(std::size_t n, std::u32string_view s) {
    return Output::replace(n, std::u32string(s));
}

}  // namespace

TEST(LegacyTyping, OutputsCountLegacyCharacters) {
    // Telex into VNI Windows: the base "a" is on screen already, only mark bytes change.
    expect_outputs(Engine(config_of(Charset::Vni)),
                   {
                       {U'a', pass()}, {U's', replace(0, U"\u00F9")},  // á = a F9
                   },
                   "VNI Windows, Telex as");
    expect_outputs(Engine(config_of(Charset::Vni)),
                   {
                       {U'a', pass()},
                       {U'a', replace(0, U"\u00E2")},  // â = a E2
                       {U's', replace(1, U"\u00E1")},  // ấ = a E1
                       {0x08, replace(2, U"")},        // the last letter of the word, two bytes
                       {U'b', pass()},
                   },
                   "VNI Windows, Telex aas");
    expect_outputs(Engine(config_of(Charset::Vni, Method::Vni)),
                   {
                       {U'V', pass()},
                       {U'i', pass()},
                       {U'e', pass()},
                       {U'6', replace(0, U"\u00E2")},  // ê = e E2
                       {U'5', replace(1, U"\u00E4")},  // ệ = e E4
                       {U't', pass()},
                       {0x08, pass()},                 // "t" is one byte
                       {0x08, replace(2, U"")},        // "ệ" goes with its tone: two bytes
                       {0x08, pass()},                 // "i" is one byte
                       {U'e', pass()},
                       {U'5', replace(0, U"\u00EF")},  // ẹ = e EF
                       {0x08, replace(2, U"")},        // two bytes for the last letter
                   },
                   "VNI Windows, VNI Vie65t");
    // TCVN3 has one byte per letter, so Backspace passes through like in Unicode.
    expect_outputs(Engine(config_of(Charset::Tcvn3)),
                   {
                       {U'a', pass()},
                       {U's', replace(1, U"\u00B8")},  // á
                       {0x08, pass()},
                   },
                   "TCVN3, Telex as");
    expect_outputs(Engine(config_of(Charset::Tcvn3)),
                   {
                       {U'd', pass()},
                       {U'd', replace(1, U"\u00AE")},  // đ
                       {U'u', pass()},
                       {U'w', replace(1, U"\u00AD")},  // ư
                       {U'o', pass()},
                       {U'w', replace(1, U"\u00AC")},  // ơ
                       {U'n', pass()},
                       {U'g', pass()},
                       {U'f', replace(3, U"\u00EAng")},  // ờng
                   },
                   "TCVN3, Telex dduwowngf");
}

TEST(LegacyTyping, TextExpansionInTcvn3) {
    config::Config cfg = config_of(Charset::Tcvn3);
    cfg.macros.insert(U"vn", U"Việt Nam");
    expect_outputs(Engine(cfg),
                   {
                       {U'v', pass()},
                       {U'n', pass()},
                       {U' ', Output::replace_then_key(2, U"Vi\u00D6t Nam")},
                   },
                   "TCVN3, vn and Space");
}

// Whatever the keys, the legacy screen must always be the Unicode screen encoded.
TEST(LegacyTyping, LegacyScreenFollowsTheUnicodeScreen) {
    struct Case {
        Method method;
        std::u32string_view keys;
    };
    const Case cases[] = {
        {Method::Telex, U"tieengs Vieetj Nam"},
        {Method::Telex, U"nguwowif DDUWOWNGF TIEENGS"},
        {Method::Telex, U"tieengs\b\b\b\b\b\bx"},
        {Method::Telex, U"vieetjq\bs"},  // the undo snapshot
        {Method::Telex, U"vieetj \bs"},  // back into the previous word
        {Method::Telex, U"vieetj  \b\bf\b\b\b\b"},
        {Method::Telex, U"thuowr khoer\nhoaf\x1B"},
        {Method::Telex, U"aaa ddd ooo www"},
        {Method::Vni, U"Vie65t Nam d9u7o7ng2 A61\b\b\b"},
        {Method::Vni, U"tie61ng\b\b\bs 1a"},
        {Method::SimpleTelex, U"quyeenr sachs"},
        // A word longer than the wrapper keeps on the stack, edited at its end.
        {Method::Telex, U"nghieengsxabcdddwwaanghieengs\b\bfj\x1B"},
    };
    for (Charset cs : {Charset::Tcvn3, Charset::Vni}) {
        for (const Case& c : cases) {
            config::Config cfg = config_of(cs, c.method);
            cfg.esc_restore = true;
            expect_screens_agree(cfg, c.keys);
        }
    }
}

// To restate an answer that changes the word, the wrapper keeps a copy of the word as it stood
// before the key: on the stack up to 16 letters, in pieces whose size depends on the length.
// Without the spelling check a word of any length takes a tone ("chuyểnnn…"), whose letter is two
// bytes in VNI Windows, and Backspace then deletes it letter by letter: every length must be
// restated from the whole word.
TEST(LegacyTyping, WordsOfEveryLengthAreRestatedWhole) {
    for (Charset cs : {Charset::Tcvn3, Charset::Vni}) {
        config::Config cfg = config_of(cs);
        cfg.spell_check = false;
        for (std::size_t more = 0; more <= 14; ++more) {
            const std::u32string keys = U"chuyeenr" + std::u32string(more, U'n') + U"x" +
                                        std::u32string(more + 4, U'\b');
            expect_screens_agree(cfg, keys);
        }
    }
}

TEST(LegacyTyping, SimulateGivesLegacyText) {
    Engine vni(config_of(Charset::Vni));
    EXPECT_EQ(printable(engine::simulate(vni, U"Vieetj")), printable(U"Vie\u00E4t"));
    Engine tcvn(config_of(Charset::Tcvn3));
    EXPECT_EQ(printable(engine::simulate(tcvn, U"TIEENGS")), printable(U"TI\u00D5NG"));
    // Composite and Windows-1258 are conversion forms only: typing in them gives Unicode.
    for (Charset cs : {Charset::Composite, Charset::Cp1258}) {
        Engine e(config_of(cs));
        EXPECT_EQ(engine::simulate(e, U"Vieetj"), U"Việt") << charset::name(cs);
    }
}
