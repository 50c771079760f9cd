// The engine key by key: the exact edit of each key, Backspace, Escape, the Control tap,
// re-entry of a word, the end of a word and the history of the line.

#include <gtest/gtest.h>

#include <vector>

#include "engine_support.hpp"
#include "lurvin_core/charset.hpp"

using namespace lurvin_test;
using lurvin_core::text::from_utf8;
using lurvin_core::text::to_utf8;

namespace {

struct Step {
    Key key;
    Output want;
};

// Each key's own output, not only the final text: an engine that retyped the whole word on
// every key would reach the same text.
void expect_steps(Engine& e, std::initializer_list<Step> steps) {
    int i = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(e.process(s.key), s.want) << "step " << i << ": " << debug_text(s.key);
        ++i;
    }
}

std::vector<Step> chars(std::string_view keys) {
    std::vector<Step> out;
    for (char32_t c : from_utf8(keys)) out.push_back({ch(c), kPass});
    return out;
}

void expect_passes(Engine& e, std::string_view keys) {
    for (const Step& s : chars(keys)) {
        EXPECT_EQ(e.process(s.key), kPass) << debug_text(s.key);
    }
}

Config with(void (*set)(Config&)) {
    Config c;
    set(c);
    return c;
}

}  // namespace

TEST(EngineOutput, EachKeyEditsOnlyTheChangedTail) {
    Engine e;
    expect_steps(e, {
        {ch('t'), kPass},
        {ch('i'), kPass},
        {ch('e'), kPass},
        {ch('e'), replace(1, "ê")},
        {ch('n'), kPass},
        {ch('g'), kPass},
        {ch('s'), replace(3, "ếng")},
        {ch(' '), kPass},
    });
    EXPECT_TRUE(e.is_empty());
}

TEST(EngineOutput, BackspaceOnPlainTextPassesThrough) {
    Engine e;
    expect_steps(e, {{ch('t'), kPass}, {ch('i'), kPass}, {Key::backspace(), kPass}});
    EXPECT_EQ(to_utf8(e.shown), "t");
    expect_steps(e, {{Key::backspace(), kPass}});
    EXPECT_TRUE(e.is_empty());
    expect_steps(e, {{Key::backspace(), kPass}});
}

TEST(EngineOutput, BackspaceRemovesTheLastLetterWithItsMarks) {
    EXPECT_EQ(sim("tieengs\b"), "tiến");
    EXPECT_EQ(sim("vieetj\b"), "việ");
    EXPECT_EQ(sim("vieetj\bt"), "việt");
    EXPECT_EQ(sim("as\b"), "");
    Engine e;
    type(e, "vieetj");
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(e.process(ch('s')), replace(1, "ế"));
}

TEST(EngineOutput, BackspaceTakesTheToneWithTheLetterThatShowsIt) {
    // Deleting the toned vowel is how a wrong tone is taken back: the tone must not move on to
    // another vowel ("vị", "qù") nor stay behind for the next one.
    const struct {
        const char* telex;       // also Simple Telex
        const char* vni;
        const char* traditional;  // nullptr: the row is about the other style only
        const char* modern;
    } rows[] = {
        {"vieetj\b\b", "vie65t\b\b", "vi", "vi"},
        {"quaf\bas", "qua2\ba1", "quá", "quá"},
        {"hoaf\b", "hoa2\b", "hò", "ho"},
        {"hoaf\baf", "hoa2\ba2", nullptr, "hoà"},
        {"nguwowif\b\b", "ngu7o7i2\b\b", "ngư", "ngư"},
        {"nguwowif\b", "ngu7o7i2\b", "ngườ", "ngườ"},
        {"tieengs\b\b", "tie6ng1\b\b", "tiế", "tiế"},
        {"vieetjq\b\b\b", "vie65tq\b\b\b", "vi", "vi"},  // through the undo snapshot
        {"vieetj \b\b\b", "vie65t \b\b\b", "vi", "vi"},  // the word taken back from the line
    };
    using lurvin_core::charset::Charset;
    using lurvin_core::config::ToneStyle;
    for (const Charset cs : {Charset::Unicode, Charset::Tcvn3, Charset::Vni}) {
        for (const ToneStyle style : {ToneStyle::Traditional, ToneStyle::Modern}) {
            for (const Method m : {Method::Telex, Method::SimpleTelex, Method::Vni}) {
                Config c = method(m);
                c.charset = cs;
                c.tone_style = style;
                for (const auto& r : rows) {
                    const char* want = style == ToneStyle::Modern ? r.modern : r.traditional;
                    if (want == nullptr) continue;
                    const char* keys = m == Method::Vni ? r.vni : r.telex;
                    Engine e(c);
                    EXPECT_EQ(lurvin_core::engine::simulate(e, from_utf8(keys)),
                              lurvin_core::charset::encode(from_utf8(want), cs))
                        << keys << " in " << lurvin_core::charset::name(cs)
                        << (style == ToneStyle::Modern ? ", modern" : ", traditional");
                }
            }
        }
    }
    // A word taken up from the screen.
    Engine e;
    e.resume(U"việt");
    e.process(Key::backspace());
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(to_utf8(e.shown), "vi");
    e.resume(U"quà");
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    type(e, "as");
    EXPECT_EQ(to_utf8(e.shown), "quá");
}

TEST(EngineOutput, BackspaceAfterRawKeysDeletesTheLastKey) {
    // "cee" shows its raw keys while the composition "cê" waits.
    Engine e;
    type(e, "cee");
    EXPECT_TRUE(e.spell_failed);
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(to_utf8(e.shown), "ce");
    EXPECT_EQ(sim("cees\b"), "cee");
}

TEST(EngineOutput, UndoSnapshotBringsBackTheWordBeforeAnImpossibleKey) {
    Engine e;
    type(e, "vieetj");
    expect_steps(e, {{ch('q'), replace(2, "eetjq")}, {Key::backspace(), replace(5, "ệt")}});
    EXPECT_EQ(to_utf8(e.shown), "việt");
    EXPECT_EQ(e.process(ch('s')), replace(2, "ết")) << "the word is live again after the undo";

    EXPECT_EQ(sim("vieetjqq\b"), "vieetjq");
    Engine f;
    type(f, "vieetjqq");
    EXPECT_EQ(f.process(Key::backspace()), kPass);
}

TEST(EngineOutput, DoubledKeyGivesBackThePlainLetters) {
    const struct {
        const char* keys;
        const char* want;
    } cases[] = {
        {"dtd", "đt"},       {"dtdd", "dtd"},       {"aa", "â"},           {"aaa", "aa"},
        {"acrass", "acras"}, {"bearerr", "bearer"}, {"biosiss", "biosis"}, {"beastss", "beasts"},
    };
    for (const auto& c : cases) EXPECT_EQ(sim(c.keys), c.want) << c.keys;
    EXPECT_EQ(sim(with([](Config& c) { c.quick_consonants = true; }), "ff"), "f");

    Engine e;
    type(e, "dtd");
    EXPECT_EQ(e.process(ch('d')), replace(2, "dtd"));
    EXPECT_TRUE(e.current.literal);
}

TEST(EngineOutput, AutoCapitalizeAfterSentenceEnd) {
    Engine e(with([](Config& c) { c.auto_capitalize = true; }));
    type(e, "xin chao.");
    expect_steps(e, {{ch(' '), kPass}, {ch('t'), replace(0, "T")}, {ch('o'), kPass}});
    EXPECT_EQ(sim(e.config, "xin chaof. tooi"), "xin chào. Tôi");
    EXPECT_EQ(sim(e.config, "a?  b! c"), "a?  B! C");

    Engine f(e.config);
    type(f, "xin chao.");
    EXPECT_EQ(f.process(Key::boundary()), kPass);
    EXPECT_EQ(f.process(ch('t')), kPass) << "a Return ends the sentence state";
    EXPECT_EQ(sim(Config{}, "a. b"), "a. b");
}

TEST(EngineOutput, EscapeGivesBackTheTypedKeys) {
    Engine e(with([](Config& c) { c.esc_restore = true; }));
    type(e, "vieetj");
    EXPECT_EQ(e.process(Key::escape()), replace(4, "vieetj"));
    EXPECT_EQ(to_utf8(e.shown), "vieetj");
    EXPECT_EQ(e.process(ch('s')), kPass) << "the restored word is literal";

    type(e, " abc");
    EXPECT_EQ(e.process(Key::escape()), kPass);
    EXPECT_TRUE(e.is_empty());
    EXPECT_TRUE(e.history.empty()) << "a passed-through Escape resets";

    Engine off;
    type(off, "vieetj");
    EXPECT_EQ(off.process(Key::escape()), kPass);
    EXPECT_TRUE(off.is_empty());
    EXPECT_EQ(sim(e.config, "vieetj\x1bs"), "vieetjs");
}

TEST(EngineOutput, ControlTapTypesTheRawKeys) {
    const Config on = with([](Config& c) { c.ctrl_verbatim = true; });
    Engine e(on);
    EXPECT_EQ(e.process(Key::verbatim()), kPass);
    EXPECT_TRUE(e.verbatim_next);
    expect_passes(e, "vieetj");
    EXPECT_EQ(to_utf8(e.shown), "vieetj");
    EXPECT_EQ(e.process(ch(' ')), kPass);
    type(e, "vieetj");
    EXPECT_EQ(to_utf8(e.shown), "việt") << "only the next word is literal";
    EXPECT_EQ(e.process(Key::verbatim()), replace(4, "vieetj"));
    EXPECT_EQ(e.history.size(), 1u) << "the history stays";
    EXPECT_EQ(e.process(Key::verbatim()), kPass) << "nothing left to give back";

    Engine off;
    type(off, "vieetj");
    EXPECT_EQ(off.process(Key::verbatim()), kPass);
    EXPECT_EQ(to_utf8(off.shown), "việt");
}

TEST(EngineOutput, AbortForgetsTheWordAndTheLine) {
    Engine e;
    type(e, "vieetj nam");
    EXPECT_EQ(e.process(Key::abort()), kPass);
    EXPECT_TRUE(e.is_empty());
    EXPECT_TRUE(e.history.empty());
    EXPECT_EQ(e.process(ch('s')), kPass) << "s starts a new word";
}

TEST(EngineOutput, BoundaryEndsTheWordAndClearsTheLine) {
    Engine e;
    type(e, "vieetj ");
    ASSERT_EQ(e.history.size(), 1u);
    type(e, "nam");
    EXPECT_EQ(e.process(Key::boundary()), kPass);
    EXPECT_TRUE(e.is_empty());
    EXPECT_TRUE(e.history.empty());
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_TRUE(e.is_empty()) << "no word to walk back into after a Return";
}

TEST(EngineOutput, BackspaceWalksBackIntoThePreviousWord) {
    EXPECT_EQ(sim("vieetj \bs"), "viết");
    EXPECT_EQ(sim("vieetj  \bs"), "việt s");
    EXPECT_EQ(sim("vieetj  \b\bs"), "viết");
    Engine e;
    type(e, "toi vieetj ");
    ASSERT_EQ(e.history.size(), 2u);
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(to_utf8(e.shown), "việt");
    EXPECT_EQ(e.history.size(), 1u);
    EXPECT_EQ(e.process(ch('s')), replace(2, "ết"));
}

TEST(EngineOutput, HistoryKeepsSixteenWords) {
    Engine e;
    for (int i = 0; i < 17; ++i) type(e, i == 0 ? "mot " : "hai ");
    ASSERT_EQ(e.history.size(), 16u);
    EXPECT_EQ(to_utf8(e.history.front().engine.shown), "hai");
    for (const auto& h : e.history) {
        EXPECT_TRUE(h.engine.history.empty());
        EXPECT_EQ(h.spaces, 1u);
    }
}

// The history reuses the room of the words it dropped: order, copies and walking back must not
// notice, however often the line is full or ended.
TEST(EngineOutput, HistoryKeepsTheNewestWordsInOrder) {
    std::vector<std::string> words;  // syllables that no key rule changes
    for (char initial : std::string("bchlmntv")) {
        for (const char* rest : {"i", "u", "in", "un", "im"}) words.push_back(initial + std::string(rest));
    }
    const auto newest = [](const Engine& e) {
        std::vector<std::string> out;
        for (const auto& h : e.history) out.push_back(to_utf8(h.engine.shown));
        return out;
    };
    Engine e;
    for (const std::string& w : words) type(e, w + " ");
    EXPECT_EQ(newest(e), std::vector<std::string>(words.end() - 16, words.end()));

    type(e, "xong. ");  // a full stop ends the line
    for (std::size_t i = 0; i < 3; ++i) type(e, words[i] + " ");
    EXPECT_EQ(newest(e), std::vector<std::string>(words.begin(), words.begin() + 3));
    for (std::size_t i = 3; i < 21; ++i) type(e, words[i] + " ");
    const std::vector<std::string> want(words.begin() + 5, words.begin() + 21);
    EXPECT_EQ(newest(e), want);

    const Engine copy = e;
    EXPECT_EQ(newest(copy), want);
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(to_utf8(e.shown), words[20]);
    EXPECT_EQ(newest(e), std::vector<std::string>(want.begin(), want.end() - 1));
}

TEST(EngineResume, ReentersTheWordBeforeTheCaret) {
    Engine e;
    e.resume(U"vieet");
    EXPECT_EQ(to_utf8(e.shown), "vieet");
    EXPECT_EQ(e.process(ch('j')), replace(3, "ệt"));

    e.resume(U"việt");
    EXPECT_EQ(e.process(ch('s')), replace(2, "ết"));

    for (const char32_t* bad : {U"hi!", U"", U"a b"}) {
        e.resume(bad);
        EXPECT_TRUE(e.is_empty()) << to_utf8(bad);
    }
    Engine tcvn;
    tcvn.config.charset = lurvin_core::charset::Charset::Tcvn3;
    tcvn.resume(U"viet");
    EXPECT_TRUE(tcvn.is_empty());

    e.resume(U"Việt2");
    EXPECT_EQ(to_utf8(e.shown), "Việt2");
    EXPECT_TRUE(e.seed.literal) << "a word that does not read back stays literal";
}

TEST(EngineResume, BackspaceDeletesTheLastCharacterOnScreen) {
    // The screen shows raw keys whose composition renders otherwise ("vieetj" is "việt");
    // Backspace must edit what is on screen.
    const struct {
        const char32_t* word;
        const char* after;
    } cases[] = {{U"vieetj", "vieet"}, {U"does", "doe"}, {U"tieengs", "tieeng"}};
    for (const auto& c : cases) {
        Engine e;
        e.resume(c.word);
        EXPECT_EQ(e.process(Key::backspace()), kPass) << to_utf8(c.word);
        EXPECT_EQ(to_utf8(e.shown), c.after);
        EXPECT_EQ(e.process(ch('n')), kPass);
        EXPECT_EQ(to_utf8(e.shown), std::string(c.after) + "n")
            << "the engine must agree with the screen after " << to_utf8(c.word);
    }
    Engine e;
    e.resume(U"hoan");
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(e.process(ch('f')), replace(2, "òa"));
}

TEST(EngineCommit, SentencesAndPunctuation) {
    EXPECT_EQ(sim("xin chaof. tooi ddi hocj."), "xin chào. tôi đi học.");
    EXPECT_EQ(sim("vieetj, nam"), "việt, nam");
}

TEST(EngineCommit, TextExpansion) {
    Config c;
    c.macros.insert(U"vn", U"Việt Nam");
    c.macros.insert(U"đc", U"được");
    Engine e(c);
    type(e, "vn");
    EXPECT_EQ(e.process(ch(' ')), replace_then_key(2, "Việt Nam"));
    type(e, "VN");
    EXPECT_EQ(e.process(Key::boundary()), replace_then_key(2, "VIỆT NAM"));
    EXPECT_EQ(sim(c, "ddc. Vn "), "được. Việt Nam ");
    EXPECT_EQ(sim(c, "vnx vn"), "vnx vn") << "no expansion without a boundary";

    type(e, "xin vn ");
    EXPECT_TRUE(e.history.empty()) << "an expansion drops the line";

    Config off = c;
    off.use_macros = false;
    EXPECT_EQ(sim(off, "vn "), "vn ");
}

TEST(EngineCommit, DeferredW) {
    const Config c = with([](Config& c) { c.defer_w = true; });
    EXPECT_EQ(sim(c, "w "), "ư ");
    EXPECT_EQ(sim(c, "wr "), "ử ");
    EXPECT_EQ(sim(c, "W."), "Ư.");
    EXPECT_EQ(sim(c, "WR "), "Ử ");
    EXPECT_EQ(sim(c, "wo "), "wo ");
    Engine e(c);
    type(e, "wr");
    EXPECT_EQ(e.process(ch(' ')), replace_then_key(2, "ử"));
    EXPECT_EQ(sim(Config{}, "wr "), "ử ") << "without defer_w";
}

TEST(EngineSimulate, EveryMethod) {
    EXPECT_EQ(sim(method(Method::Vni), "Tie6ng1 Vie65t, d9u7o75c."), "Tiếng Việt, được.");
    EXPECT_EQ(sim(method(Method::SimpleTelex), "tieengs vieetj\b\bt"), "tiếng vit");
    EXPECT_EQ(sim(method(Method::Vni), "a1\b"), "");
    EXPECT_EQ(sim(method(Method::Vni), "vie65t \b1"), "viết");
    // A digit edits a VNI word, but no word starts with one.
    EXPECT_EQ(sim(method(Method::Vni), "2a3 4 x5"), "2ả 4 x5");
}

// A word ends in the room of the word the line drops, and the engine goes on in the room of
// that word's texts: nothing of the dropped word may stay in either.
TEST(EngineOutput, AWordHandedToTheLineKeepsNothingOfTheWordItReplaces) {
    Engine e;
    e.resume(U"việt");  // a word with a seed
    type(e, "s ");
    ASSERT_FALSE(e.history.back().engine.seed_text.empty());
    for (int i = 0; i < 15; ++i) type(e, "vieetjq ");  // words that keep an undo snapshot
    ASSERT_TRUE(e.history.back().engine.snapshot);
    e.history.back().engine.before_restore =
        lurvin_core::engine::Box<Engine>(e.history.back().engine.literal_word(U"x"));
    for (int i = 0; i < 16; ++i) type(e, "hai ");

    Engine hai;
    type(hai, "hai");
    ASSERT_EQ(e.history.size(), Engine::kMaxHistory);
    for (const auto& h : e.history) {
        const Engine& w = h.engine;
        EXPECT_TRUE(w.seed_text.empty() && w.seed == hai.seed);
        EXPECT_EQ(w.keys, hai.keys);
        EXPECT_EQ(w.shown, hai.shown);
        EXPECT_EQ(w.current, hai.current);
        EXPECT_EQ(w.undo_at, hai.undo_at);
        EXPECT_FALSE(w.snapshot);
        EXPECT_FALSE(w.before_restore);
        EXPECT_TRUE(w.history.empty());
    }
    EXPECT_TRUE(e.is_empty());
    EXPECT_TRUE(e.keys.empty() && e.seed_text.empty());
    EXPECT_TRUE(e.seed == lurvin_core::composer::Composer{});
    EXPECT_TRUE(e.current == lurvin_core::composer::Composer{});
    EXPECT_FALSE(e.snapshot || e.before_restore || e.undo_at);
    // Walking back takes the newest word out whole.
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(to_utf8(e.shown), "hai");
    EXPECT_EQ(e.process(ch('f')), replace(2, "ài"));
}

TEST(EngineOutput, AnUndoSnapshotMadeInTheRoomOfAnEarlierOneKeepsNothingOfIt) {
    // The room of a snapshot let go is kept for the next one, whether its word ended on a comma
    // or the line dropped it from a word's room: a Backspace must bring back the new word. That
    // word is "ie" as typed, no syllable yet, which the screen alone would give back to be typed
    // as it stands from then on: "eu" must still make "iêu".
    for (const char* before : {"", "nghieengxq, ", "vieetjq . baq "}) {
        Engine e;
        type(e, before);
        EXPECT_EQ(to_utf8(lurvin_core::engine::simulate(e, U"ieb\beu")), "iêu") << before;
    }
}

TEST(EngineCopy, DeepCopySharesOnlyTheExpansionList) {
    Config c;
    c.macros.insert(U"vn", U"Việt Nam");
    Engine a(c);
    type(a, "vieetjq\b"), type(a, " ");
    type(a, "vieetjq");
    ASSERT_TRUE(a.snapshot);
    Engine b = a;
    EXPECT_NE(&*b.snapshot->engine, &*a.snapshot->engine);
    EXPECT_TRUE(b.config.macros.shares_list_with(a.config.macros));
    b.process(Key::backspace());
    EXPECT_EQ(to_utf8(a.shown), "vieetjq") << "a copy shares no state but the list";

    a.reset();
    EXPECT_TRUE(a.is_empty());
    EXPECT_TRUE(a.history.empty());
    EXPECT_FALSE(a.snapshot);
    EXPECT_EQ(a.config, c);
}

namespace {

// Every engine held inside `e`, itself included.
std::size_t engines_inside(const Engine& e) {
    std::size_t n = 1;
    for (const auto& h : e.history) n += engines_inside(h.engine);
    if (e.snapshot) n += engines_inside(*e.snapshot->engine);
    if (e.before_restore) n += engines_inside(*e.before_restore);
    return n;
}

}  // namespace

TEST(EngineCost, CopiesDoNotGrowWithTheLine) {
    // Each word leaves a snapshot behind; a snapshot that carried the history would nest the
    // whole line inside every later word and make each key cost more than the last.
    Engine e;
    for (int i = 0; i < 20; ++i) type(e, "vieetjq ");
    type(e, "vieetjq");
    ASSERT_TRUE(e.snapshot);
    EXPECT_TRUE(e.snapshot->engine->history.empty());
    EXPECT_LE(engines_inside(e), 2 + 2 * Engine::kMaxHistory);
    for (const auto& h : e.history) {
        ASSERT_TRUE(h.engine.snapshot);
        EXPECT_EQ(engines_inside(h.engine), 2u);
    }
    EXPECT_EQ(e.process(Key::backspace()), replace(5, "ệt"));
    EXPECT_EQ(e.history.size(), Engine::kMaxHistory) << "the undo keeps the line";
}

TEST(EngineCost, AWordTakenBackFromTheLineForgetsItsRestorationOnceEdited) {
    // Once the user edits a word again, an earlier restoration of it is stale: putting it
    // back at a later commit would undo the edit.
    Engine e;
    type(e, "thi ");
    ASSERT_EQ(e.history.size(), 1u);
    e.history.back().engine.before_restore =
        lurvin_core::engine::Box<Engine>(e.history.back().engine.literal_word(U"thí"));
    EXPECT_EQ(e.process(Key::backspace()), kPass);
    EXPECT_EQ(to_utf8(e.shown), "thi");
    EXPECT_TRUE(e.before_restore) << "only the space went: the word itself is unchanged";
    type(e, "s ");
    EXPECT_FALSE(e.history.back().engine.before_restore);
}

TEST(EngineOutput, EditsAreMinimalAndTheScreenFollowsTheEngine) {
    // For every key of many words: a Replace never deletes a character only to type it
    // again, never stands for what the key alone would type, and the screen ends up showing
    // exactly the engine's word.
    const struct {
        Method method;
        const char* text;
    } lines[] = {
        {Method::Telex, "tieengs vieetj dduowcj nguowif hoawcj thuowr ddaay khoong quaats "
                        "vieetjq\b\bs acrass bearerr ww twnw aaaa ddd DDDD HDDD \b\bx cee\bs "},
        {Method::SimpleTelex, "tieengs vieetj w aw uww dduowcj \b\bj "},
        {Method::Vni, "tie6ng1 vie65t d9u7o75c a66 u7o7 ho7a8 \b\b2 a11 "},
    };
    for (const auto& line : lines) {
        Engine e(method(line.method));
        std::u32string screen;
        for (char32_t c : from_utf8(line.text)) {
            const Key key = c == U'\b' ? Key::backspace() : ch(c);
            const std::u32string before = screen;
            const Output out = e.process(key);
            const std::string where = std::string(line.text) + " at " + debug_text(key);
            if (out.kind == Output::Kind::PassThrough) {
                if (key.is_char()) screen.push_back(c);
                else if (!screen.empty()) screen.pop_back();
            } else {
                ASSERT_LE(out.backspaces, screen.size()) << where;
                screen.resize(screen.size() - out.backspaces);
                if (out.kind == Output::Kind::Replace && out.backspaces > 0 && !out.insert.empty()) {
                    EXPECT_NE(before[screen.size()], out.insert[0]) << "not minimal: " << where;
                }
                EXPECT_FALSE(out.kind == Output::Kind::Replace && out.backspaces == 0 &&
                             out.insert == std::u32string(1, c))
                    << "should pass through: " << where;
                EXPECT_FALSE(!key.is_char() && out.backspaces == 1 && out.insert.empty())
                    << "should pass through: " << where;
                screen += out.insert;
                if (out.kind == Output::Kind::ReplaceThenKey) screen.push_back(c);
            }
            if (!e.is_empty()) {
                EXPECT_TRUE(screen.ends_with(e.shown)) << "screen and engine disagree: " << where;
            }
        }
    }
}

TEST(EngineOutput, RandomTypingKeepsScreenAndEngineInStep) {
    // Seeded and short: every option, every key kind, and the screen applied exactly as the
    // input method applies it must always end with the engine's word.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const std::u32string alphabet = U"aeiouydwsfrxjzcgnhtqkAEODWS0123456789[]{} .,!?";
    for (int round = 0; round < 60; ++round) {
        Config c;
        c.method = static_cast<Method>(next(3));
        c.tone_style = static_cast<lurvin_core::config::ToneStyle>(next(2));
        for (bool* flag : {&c.spell_check, &c.w_as_u, &c.defer_w, &c.auto_restore,
                           &c.restore_double_letters, &c.english_words, &c.english_context,
                           &c.bracket_keys, &c.quick_telex, &c.quick_consonants, &c.esc_restore,
                           &c.auto_capitalize, &c.ctrl_verbatim, &c.use_macros}) {
            *flag = next(2) == 1;
        }
        if (next(2)) c.macros.insert(U"vn", U"Việt Nam");
        Engine e(c);
        std::u32string screen;
        for (int i = 0; i < 300; ++i) {
            const std::uint32_t r = next(100);
            const Key key = r < 8    ? Key::backspace()
                            : r < 9  ? Key::escape()
                            : r < 10 ? Key::verbatim()
                            : r < 11 ? Key::boundary()
                            : r < 12 ? Key::abort()
                                     : ch(alphabet[next(alphabet.size())]);
            if (key == Key::abort()) screen.clear();  // the caret moves elsewhere
            const Output out = e.process(key);
            if (out.kind == Output::Kind::PassThrough) {
                if (key.is_char()) screen.push_back(key.ch());
                else if (key == Key::backspace() && !screen.empty()) screen.pop_back();
            } else {
                ASSERT_LE(out.backspaces, screen.size()) << debug_text(out);
                screen.resize(screen.size() - out.backspaces);
                screen += out.insert;
                if (out.kind == Output::Kind::ReplaceThenKey && key.is_char()) {
                    screen.push_back(key.ch());
                }
            }
            if (key == Key::boundary()) screen.clear();  // a new line
            ASSERT_TRUE(screen.ends_with(e.shown))
                << "round " << round << " key " << i << ": screen \"" << to_utf8(screen)
                << "\" engine \"" << to_utf8(e.shown) << "\"";
        }
    }
}
