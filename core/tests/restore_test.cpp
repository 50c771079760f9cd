// English restoration at the end of a word: the word's own decision, the walk over its
// neighbours, putting Vietnamese back, and the exact edit that rewrites earlier words.

#include <gtest/gtest.h>

#include <string>

#include "engine_support.hpp"
#include "lurvin_core/charset.hpp"
#include "lurvin_core/english.hpp"

using namespace lurvin_test;
using lurvin_core::charset::Charset;
using lurvin_core::text::from_utf8;
using lurvin_core::text::to_utf8;

namespace {

Config with(void (*set)(Config&)) {
    Config c;
    set(c);
    return c;
}

struct Case {
    const char* keys;  // "<" is Backspace
    const char* want;
};

std::string backspaces(std::string keys) {
    for (char& c : keys) {
        if (c == '<') c = '\b';
    }
    return keys;
}

void expect_cases(const Config& config, std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(sim(config, backspaces(c.keys)), c.want) << "keys: " << c.keys;
    }
}

// What stands on screen in a legacy charset, as the Unicode text it encodes.
std::string sim_legacy(Config config, Charset cs, std::string_view keys) {
    config.charset = cs;
    Engine e(config);
    const std::u32string bytes = lurvin_core::engine::simulate(e, from_utf8(keys));
    return to_utf8(lurvin_core::charset::decode_legacy(bytes, cs));
}

}  // namespace

TEST(EnglishRestore, WordsOfTheLineWithDefaultOptions) {
    expect_cases(Config{},
                 {
                     {"xin chaof. tooi ddi hocj.", "xin chào. tôi đi học."},
                     {"check this ", "check this "},
                     {"this file ", "this file "},
                     {"file this nghieemj ", "file thí nghiệm "},
                     {"this nghieemj ", "thí nghiệm "},
                     // restored at the space, not before
                     {"check this", "check thí"},
                     {"file this nghieemj", "file this nghiệm"},
                     {"this", "thí"},
                     {"this ", "thí "},
                     {"isso casse corre ", "iso case core "},
                     {"inffo usser vissa.", "info user visa."},
                     {"cloudflare docker windows ", "cloudflare docker windows "},
                     {"lefft ", "left "},
                     {"banhs test ", "bánh tét "},
                     {"class", "class"},
                     {"tesst", "test"},
                     {"tesst ", "test "},
                     {"coffee", "cofee"},
                     {"isso", "iso"},
                     {"pass ", "pas "},
                     {"box ", "bõ "},
                     {"ddac ", "ddac "},
                     // another boundary clears the line: nothing before it is reverted or restored
                     {"check this.nghieemj ", "check this.nghiệm "},
                     {"this,file ", "thí,file "},
                     {"check,this ", "check,thí "},
                 });
}

TEST(EnglishRestore, OptionsOfTheOwnDecision) {
    expect_cases(with([](Config& c) { c.auto_capitalize = true; }),
                 {{"xin chaof. tooi", "xin chào. Tôi"}});
    expect_cases(
        with([](Config& c) { c.restore_double_letters = true; }),
        {
            {"pass ", "pass "},
            {"offer ", "offer "},
            {"coffee ", "coffee "},
            {"isso ", "isso "},
            {"tesst ", "test "},
            {"toss ", "toss "},
            {"lefft ", "left "},
            {"errors ", "errors "},
            // a doubled letter that is no English double letter and leaves a syllable stays
            {"aas ", "aas "},
        });
    expect_cases(with([](Config& c) { c.english_words = true; }), {
                                                                      {"box ", "box "},
                                                                      {"mix ", "mix "},
                                                                      {"Box ", "Box "},
                                                                      {"tesst ", "test "},
                                                                      {"hocj ", "học "},
                                                                  });
    expect_cases(with([](Config& c) { c.use_dictionary = true; }),
                 {
                     {"more ", "more "},
                     {"door ", "door "},
                     {"hocj vieetj tieengs ", "học việt tiếng "},
                 });
    expect_cases(Config{}, {{"more ", "mỏe "}, {"door ", "dổ "}});
    expect_cases(with([](Config& c) { c.defer_w = true; }), {
                                                                {"w ", "ư "},
                                                                {"wr ", "ử "},
                                                                {"W.", "Ư."},
                                                            });
}

TEST(EnglishRestore, SwitchesThatTurnItOff) {
    for (auto off :
         {+[](Config& c) { c.english_context = false; }, +[](Config& c) { c.auto_restore = false; },
          +[](Config& c) { c.spell_check = false; }}) {
        const Config c = with(off);
        EXPECT_EQ(sim(c, "check this "), "check thí ");
        EXPECT_EQ(sim(c, "this file "), "thí file ");
    }
    // The own decision stays with the context walk off.
    Config c = with([](Config& c) { c.english_context = false; });
    c.english_words = true;
    EXPECT_EQ(sim(c, "box "), "box ");
}

TEST(EnglishRestore, SelfTestPairTable) {
    // The input method's typing self-test expects exactly these.
    expect_cases(Config{}, {
                               {"check this ", "check this "},
                               {"this file ", "this file "},
                               {"this file.", "this file."},
                               {"this is a test ", "this is a test "},
                               {"how is this?", "how is this?"},
                               {"file this nghieemj ", "file thí nghiệm "},
                               {"thi sinh this nghieemj ", "thi sinh thí nghiệm "},
                               {"this sinh ddi thi ", "thí sinh đi thi "},
                               {"email thisn< sinh ", "email thí sinh "},
                               {"this is <<<", "this "},
                               {"this is <<<<<", "thi"},
                               {"tesst.", "test."},
                               {"tesst test ", "test test "},
                               {"lefft ", "left "},
                               {"banhs test ", "bánh tét "},
                               {"GDD PGDD HDDND ", "GĐ PGĐ HĐND "},
                               {"dcd DcD dkd ", "đc Đc đk "},
                               {"HDDD DVD ", "HDD DVD "},
                               {"isso casse corre ", "iso case core "},
                               {"inffo usser vissa.", "info user visa."},
                               {"cloudflare docker windows ", "cloudflare docker windows "},
                               {"dcd DcD dkd DVD ", "đc Đc đk DVD "},
                               {"tieengs vieetj ddaay nos ", "tiếng việt đây nó "},
                               {"acrass bearerr biosiss ", "acras bearer biosis "},
                               {"wwith offfice tesst beastss ", "with office test beasts "},
                           });
}

TEST(EnglishRestore, EveryAmbiguousWordNextToEnglish) {
    for (std::string_view w : lurvin_core::english::ambiguous_words()) {
        const std::string word(w);
        EXPECT_EQ(sim("check " + word + " "), "check " + word + " ") << word;
        EXPECT_EQ(sim(word + " file "), word + " file ") << word;
        std::string capital = word;
        capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
        EXPECT_EQ(sim("Check " + capital + " "), "Check " + capital + " ") << capital;
    }
}

TEST(EnglishRestore, CapitalsAndRepeatedWords) {
    expect_cases(Config{},
                 {
                     {"This file ", "This file "},
                     {"THIS file ", "THIS file "},
                     {"check THIS ", "check THIS "},
                     // capitals alone are no English evidence: they may be an abbreviation
                     {"DVD this ", "DVD thí "},
                     // the same ambiguous word twice is meant as it stands
                     {"this this ", "thí thí "},
                     {"this This ", "thí Thí "},
                     // until an English word shows up
                     {"this this file ", "this this file "},
                     // a one-letter word has no say either way
                     {"check a this ", "check a this "},
                     {"this a file ", "this a file "},
                 });
}

TEST(EnglishRestore, LongLines) {
    // Sixteen Vietnamese words fill the history before the English pair comes.
    std::string keys;
    std::string want;
    for (int i = 0; i < 17; ++i)
        keys += "ddi ", want += "đi ";
    EXPECT_EQ(sim(keys + "this file "), want + "this file ");
    EXPECT_EQ(sim(keys + "file this nghieemj "), want + "file thí nghiệm ");

    // A line of English longer than the history: every word still comes back.
    keys.clear(), want.clear();
    for (int i = 0; i < 10; ++i)
        keys += "this is ", want += "this is ";
    Engine e;
    EXPECT_EQ(to_utf8(lurvin_core::engine::simulate(e, from_utf8(keys))), want);
    EXPECT_EQ(e.history.size(), Engine::kMaxHistory);
    for (const auto& h : e.history)
        EXPECT_TRUE(h.engine.history.empty());

    // Ambiguous words all the way back restored at once by the word that settles them.
    Engine f;
    type(f, "this this this this this this this this this this this this this this this this ");
    ASSERT_EQ(f.history.size(), Engine::kMaxHistory);
    type(f, "file");
    std::string rewritten;
    for (int i = 0; i < 16; ++i)
        rewritten += "this ";
    EXPECT_EQ(f.process(ch(' ')), replace_then_key(16 * 4 + 4, rewritten + "file"));
}

TEST(EnglishRestore, BackspaceIntoARestoredWordAndOutAgain) {
    expect_cases(
        Config{},
        {
            {"check this <", "check this"},
            {"check this < ", "check this "},
            // the shortened literal word reads as a syllable again, and is edited as one
            {"check this <<s ", "check thí "},
            {"this file <<<<<", "this "},
            {"this file <<<<<e ", "this e "},
            {"this file <<<<<<e ", "thise "},
            {"this is <<<<<", "thi"},
            {"this is <<<<<s ", "thí "},
            // after a Backspace the word is no longer typed from scratch: it stays as edited
            {"email thisn< sinh ", "email thí sinh "},
        });
}

TEST(EnglishRestore, AnEditedWordIsNotPutBackLater) {
    // "this" was restored, then edited into "thise": a later Vietnamese word must not bring
    // back "thí", which would throw the edit away.
    EXPECT_EQ(sim("check this \be nghieemj "), "check thise nghiệm ");
    Engine e;
    type(e, "check this ");
    ASSERT_TRUE(e.history.back().engine.before_restore);
    e.process(Key::backspace());
    type(e, "e ");
    EXPECT_FALSE(e.history.back().engine.before_restore);
    type(e, "nghieemj");
    EXPECT_EQ(e.process(ch(' ')), kPass);
    // Taken back and committed unchanged, it is put back as if the space had never gone.
    EXPECT_EQ(sim("file this \b nghieemj "), "file thí nghiệm ");
}

TEST(EnglishRestore, HistoryEntriesRememberTheWordBeforeTheRestoration) {
    Engine e;
    type(e, "file this ");
    ASSERT_EQ(e.history.size(), 2u);
    const Engine& restored = e.history.back().engine;
    EXPECT_EQ(to_utf8(restored.shown), "this");
    ASSERT_TRUE(restored.before_restore);
    EXPECT_EQ(to_utf8(restored.before_restore->shown), "thí");
    EXPECT_TRUE(restored.before_restore->history.empty()) << "no copy carries the line";

    // A word restored by its own decision has nothing to go back to.
    Engine d(with([](Config& c) { c.english_words = true; }));
    type(d, "box ");
    EXPECT_FALSE(d.history.back().engine.before_restore);
    type(d, "nghieemj ");
    EXPECT_EQ(to_utf8(d.history.front().engine.shown), "box");
}

TEST(EnglishRestore, EachRewriteIsOneEditCoveringTheWordsItRetypes) {
    struct Commit {
        const char* before;  // typed before the last key
        char32_t key;
        Output want;
    };
    const Commit commits[] = {
        {"check this", U' ', replace_then_key(3, "this")},
        {"this file", U' ', replace_then_key(8, "this file")},
        {"this file", U'.', replace_then_key(8, "this file")},
        {"this  file", U' ', replace_then_key(9, "this  file")},
        {"this is", U' ', replace_then_key(5, "this is")},
        {"file this nghieemj", U' ', replace_then_key(11, "thí nghiệm")},
        {"file this  nghieemj", U' ', replace_then_key(12, "thí  nghiệm")},
        {"this is a test", U' ', replace_then_key(3, "test")},
        {"banhs test", U' ', kPass},
        {"this", U' ', kPass},
    };
    for (const Commit& c : commits) {
        Engine e;
        type(e, c.before);
        EXPECT_EQ(e.process(ch(c.key)), c.want) << c.before;
    }
    // A Return ends the word the same way, only without a key to follow.
    Engine e;
    type(e, "this file");
    EXPECT_EQ(e.process(Key::boundary()), replace_then_key(8, "this file"));
    EXPECT_TRUE(e.history.empty());
}

TEST(EnglishRestore, LegacyCharsetsSkipTheNeighbours) {
    const Config english_words = with([](Config& c) { c.english_words = true; });
    for (Charset cs : {Charset::Tcvn3, Charset::Vni}) {
        EXPECT_EQ(sim_legacy(Config{}, cs, "check this "), "check thí ");
        EXPECT_EQ(sim_legacy(Config{}, cs, "this file "), "thí file ");
        EXPECT_EQ(sim_legacy(Config{}, cs, "tieengs vieetj "), "tiếng việt ");
        // The word's own decision still holds.
        EXPECT_EQ(sim_legacy(english_words, cs, "box "), "box ");
        EXPECT_EQ(sim_legacy(Config{}, cs, "tiee "), "tiee ");
    }
}
