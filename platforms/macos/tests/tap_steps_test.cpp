/*
 * Checks the steps between a raw keyboard, modifier or mouse event and what the input method does
 * about it. Pure functions come first: key codes, flags and text become engine keys or hotkey
 * keys, and a key counter tells how many presses were missed. The later tests pass one TapState
 * through several calls, because the settings, the current word, its place and half-finished
 * modifier presses all carry over from one event to the next. Output is finally applied to a
 * simulated session, where the resulting text can be read back.
 */
#include <gtest/gtest.h>

#include "lurvin_app/app/tap_steps.hpp"
#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::app::tap {
namespace {

namespace flag = platform::flag;
using lurvin_prefs::hotkey::Hotkey;
using lurvin_prefs::hotkey::HotkeyKey;

constexpr std::uint64_t kShift = flag::shift;
constexpr std::uint64_t kCtrl = flag::control;
constexpr std::uint64_t kOpt = flag::option;
constexpr std::uint64_t kCmd = flag::command;
// Arrow keys carry this flag as well as keypad keys, so the flag alone does not identify a keypad
// digit.
constexpr std::uint64_t kPad = flag::numeric_pad;

// Shift still allows a character, while Control, Option and Command turn the key into an abort
// whatever text it carries. Space, Delete and plain Escape are recognised without relying on
// ordinary printable text.
TEST(TapClassify, KeyPressesBecomeEngineKeys) {
    struct Case {
        const char* name;
        std::int64_t keycode;
        std::uint64_t flags;
        // Empty when the event does not carry exactly one character, the result that
        // event_character gives.
        std::optional<char32_t> character;
        Key expected;
    };
    // The caret keys do not form a range: 117, 119 and 121 abort, while 118, 120 and 122 between
    // them are function keys and only end the word. Likewise U+007F aborts from key code 117 but
    // is a boundary from key code 7, so the code is looked at before the character.
    const std::vector<Case> cases = {
        {"letter", 0, 0, U'a', Key::character(U'a')},
        {"capital letter with Shift", 0, kShift, U'A', Key::character(U'A')},
        {"digit on the main row", 18, 0, U'1', Key::character(U'1')},
        {"bracket", 33, 0, U'[', Key::character(U'[')},
        {"tilde", 50, kShift, U'~', Key::character(U'~')},
        {"Space", 49, 0, U' ', Key::character(U' ')},
        {"Space without a character", 49, 0, std::nullopt, Key::character(U' ')},
        {"Delete", 51, 0, U'\b', Key::backspace()},
        {"Escape alone", 53, 0, U'\x1B', Key::escape()},
        {"Command+Escape", 53, kCmd, U'\x1B', Key::abort()},
        {"Control+letter", 0, kCtrl, U'\x01', Key::abort()},
        {"Option+letter", 0, kOpt, U'å', Key::abort()},
        {"Command+letter", 0, kCmd, U'a', Key::abort()},
        {"Shift+Left", 123, kShift | kPad, U'\x1C', Key::abort()},
        {"Right", 124, kPad, U'\x1D', Key::abort()},
        {"Down", 125, kPad, std::nullopt, Key::abort()},
        {"Up", 126, kPad, std::nullopt, Key::abort()},
        {"Help", 114, 0, std::nullopt, Key::abort()},
        {"Home", 115, 0, std::nullopt, Key::abort()},
        {"Page Up", 116, 0, std::nullopt, Key::abort()},
        {"Forward Delete", 117, 0, U'\x7F', Key::abort()},
        {"End", 119, 0, std::nullopt, Key::abort()},
        {"Page Down", 121, 0, std::nullopt, Key::abort()},
        {"F4 is not a caret key", 118, 0, std::nullopt, Key::boundary()},
        {"F2 is not a caret key", 120, 0, std::nullopt, Key::boundary()},
        {"F1 is not a caret key", 122, 0, std::nullopt, Key::boundary()},
        {"Return", 36, 0, U'\r', Key::boundary()},
        {"Tab", 48, 0, U'\t', Key::boundary()},
        {"keypad digit", 83, kPad, U'1', Key::boundary()},
        {"keypad plus", 69, kPad, U'+', Key::character(U'+')},
        {"no character", 10, 0, std::nullopt, Key::boundary()},
        {"character outside printable ASCII", 0, 0, U'é', Key::boundary()},
        {"DEL character", 7, 0, U'\x7F', Key::boundary()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classify(c.keycode, c.flags, c.character), c.expected) << c.name;
    }
}

TEST(TapClassify, EventTextIsOneCharacterOrNone) {
    struct Case {
        std::u16string text;
        std::optional<char32_t> expected;
    };
    // Length alone does not decide: U+1F600 and "ab" both take two units, but only the first is
    // one character. A surrogate half on its own, or a pair in the wrong order, gives none.
    const std::vector<Case> cases = {
        {u"a", U'a'},
        {u"ệ", U'ệ'},
        {u"\U0001F600", U'\U0001F600'},
        {u"", std::nullopt},
        {u"ab", std::nullopt},
        {std::u16string(1, char16_t{0xD83D}), std::nullopt},
        {std::u16string(1, char16_t{0xDE00}), std::nullopt},
        {std::u16string{char16_t{0xDE00}, char16_t{0xD83D}}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Reports the length and not the text, since a lone surrogate cannot be printed as a valid
        // character.
        EXPECT_EQ(event_character(c.text), c.expected) << "text of " << c.text.size() << " units";
    }
}

// Only the key code goes in, so a hotkey stays on the same physical key whatever character the
// layout gives it.
TEST(TapClassify, HotkeyKeysGoByPositionOnTheUsKeyboard) {
    EXPECT_EQ(hotkey_key(0), HotkeyKey::character('a'));
    EXPECT_EQ(hotkey_key(6), HotkeyKey::character('z'));
    EXPECT_EQ(hotkey_key(46), HotkeyKey::character('m'));
    // The codes do not follow the digits: 5 is 23 and 6 is 22. The function keys are just as
    // irregular, so the mapping cannot be computed from an offset.
    EXPECT_EQ(hotkey_key(23), HotkeyKey::character('5'));
    EXPECT_EQ(hotkey_key(22), HotkeyKey::character('6'));
    EXPECT_EQ(hotkey_key(29), HotkeyKey::character('0'));
    EXPECT_EQ(hotkey_key(49), HotkeyKey::space());
    EXPECT_EQ(hotkey_key(122), HotkeyKey::function(1));
    EXPECT_EQ(hotkey_key(118), HotkeyKey::function(4));
    EXPECT_EQ(hotkey_key(111), HotkeyKey::function(12));
    // Punctuation, Return, Delete, Escape, an arrow and a keypad digit cannot be the key of a
    // hotkey.
    for (const std::int64_t none : {10, 24, 27, 33, 36, 51, 53, 123, 83}) {
        EXPECT_EQ(hotkey_key(none), std::nullopt) << "key code " << none;
    }
}

// The number missed is count - last - 1 in unsigned 32-bit arithmetic, the 1 being the current key
// itself. With the check on, a result from 1 to 999 asks for a read.
TEST(TapMissedKeys, OnlyAPlausibleJumpWhileSecureInputWasOnTriggersARead) {
    struct Case {
        const char* name;
        std::uint32_t count, last;
        // The first flag says that secure input was on and the jump should be judged. The second
        // demands a read whatever the numbers say.
        bool check, reread_now;
        bool read;
    };
    // For 12 after 10, 12 - 10 - 1 = 1 is missed. For 1011 after 10 it is 1000, over the limit. A
    // last count of 0 means no earlier key, so 5 after 0 is ignored although 4 would be plausible.
    // Across the wrap, 1 after 0xFFFFFFFE still gives 2.
    const std::vector<Case> cases = {
        {"one key missed", 12, 10, true, false, true},
        {"999 keys missed", 1010, 10, true, false, true},
        {"1000 keys missed is a counter jump", 1011, 10, true, false, false},
        {"nothing missed", 11, 10, true, false, false},
        {"count did not move", 10, 10, true, false, false},
        {"count went back", 5, 10, true, false, false},
        {"first key press after start", 5, 0, true, false, false},
        {"secure input was never on", 12, 10, false, false, false},
        {"the self-test asks", 11, 10, false, true, true},
        {"the self-test asks on the first key", 1, 0, false, true, true},
        {"wrapping count", 1, 0xFFFFFFFE, true, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(missed_keys(c.count, c.last, c.check, c.reread_now).read, c.read) << c.name;
    }
    EXPECT_EQ(missed_keys(14, 10, true, false).missed, 3u);
    // An unmoved count gives 0 - 1, which wraps to the largest value. The upper limit therefore
    // rejects it, as it does a count that went backwards.
    EXPECT_EQ(missed_keys(10, 10, true, false).missed, 0xFFFFFFFFu);
}

// The tap state with Telex and the given hotkeys.
TapState state_with(std::optional<Hotkey> toggle, std::optional<Hotkey> method = std::nullopt) {
    TapState s;
    s.settings.hotkeys.toggle = toggle;
    s.settings.hotkeys.method = method;
    // Needed by the test of Control pressed alone. It is set before the engine is built from this
    // configuration.
    s.settings.config.ctrl_verbatim = true;
    s.engine = lurvin_core::engine::Engine(s.settings.config);
    return s;
}

// Has no key, so it is recognised from modifier changes when one of its modifiers is released, not
// from a key press.
const Hotkey kCtrlShift{.key = std::nullopt, .ctrl = true, .shift = true};
// The alt member stands for the Option flag: the test fires this hotkey with Control and Option
// held.
const Hotkey kCtrlAltK{.key = HotkeyKey::character('k'), .ctrl = true, .alt = true};

// Sends one key press through the state. Callers that discard the result still want its effect on
// the engine. The kept word is one offered for resuming, and by default there is none.
KeyResult press(TapState& s, std::int64_t keycode, std::uint64_t flags, std::u16string_view text,
                bool paused = false, std::optional<std::u32string> kept = std::nullopt) {
    return key_press(s, KeyPress{keycode, flags, text}, paused, kept);
}

TEST(TapKeyPress, HotkeysComeFirstAndAreOrdinaryKeysWhileTheSettingsProgramIsInFront) {
    auto s = state_with(kCtrlShift, kCtrlAltK);
    auto r = press(s, 40, kCtrl | kOpt, u"k");
    EXPECT_EQ(r.route, KeyResult::Route::Hotkey);
    EXPECT_EQ(r.hotkey, Action::Method);

    s.settings.enabled = false;
    // Both reasons for not typing apply at once, and the hotkey still wins. This lets a hotkey
    // switch typing back on.
    r = press(s, 40, kCtrl | kOpt, u"k", /*paused=*/true);
    EXPECT_EQ(r.hotkey, Action::Method) << "a hotkey fires while typing is off or paused";

    s.settings.enabled = true;
    s.front_is_settings = true;
    r = press(s, 40, kCtrl | kOpt, u"k");
    EXPECT_EQ(r.route, KeyResult::Route::Engine) << "settings program in front";
    // With the hotkey set aside, the key is classified as usual, and Control or Option held makes
    // it an abort.
    EXPECT_EQ(r.key, Key::abort());
    EXPECT_EQ(r.hotkey, std::nullopt);
}

TEST(TapKeyPress, TypingOffOrPausedPassesAndModifierKeysPass) {
    auto s = state_with(kCtrlShift);
    // Paused and disabled are separate conditions, one passed with the call and one stored in the
    // settings. Each alone is enough to turn the key away.
    EXPECT_EQ(press(s, 0, 0, u"a", true).route, KeyResult::Route::Off);
    s.settings.enabled = false;
    EXPECT_EQ(press(s, 0, 0, u"a").route, KeyResult::Route::Off);
    s.settings.enabled = true;
    EXPECT_EQ(press(s, 57, 0, u"").route, KeyResult::Route::ModifierKey);
    EXPECT_EQ(press(s, 63, 0, u"").route, KeyResult::Route::ModifierKey);
    // None of the four presses above reached the engine, not even the letters.
    EXPECT_TRUE(s.engine.is_empty());
}

TEST(TapKeyPress, AKeptWordIsResumedOnlyBeforeALetterOrDigitThatStartsAWord) {
    auto s = state_with(kCtrlShift);
    auto r = press(s, 3, 0, u"f", false, U"chao");
    EXPECT_TRUE(r.resumed);
    // The kept "chao" is loaded first, then Telex "f" adds the grave accent and makes "chào". The
    // shared "ch" stays, so only the last 2 characters are replaced by "ào".
    EXPECT_EQ(r.output, Output::replace(2, U"ào"));

    // Each case starts from an empty engine. Otherwise the word left by the previous case would
    // itself prevent resuming and hide the reason under test.
    s.engine.reset();
    r = press(s, 47, 0, u".", false, U"chao");
    EXPECT_FALSE(r.resumed) << "punctuation does not continue the word";

    s.engine.reset();
    (void)press(s, 11, 0, u"b");
    r = press(s, 3, 0, u"f", false, U"chao");
    EXPECT_FALSE(r.resumed) << "the engine already holds a word";

    s.engine.reset();
    r = press(s, 51, 0, u"\b", false, U"chao");
    EXPECT_FALSE(r.resumed) << "Backspace";
}

TEST(TapPlace, AWordIsFinishedOnlyWhereItWasTyped) {
    // Never deletes what it did not type: a key bound for another application or field ends
    // the word before it is handled; what is not known of a place does not end it.
    const platform::Element field{7}, other_field{8};
    struct Case {
        const char* name;
        Place word, key;
        bool moved;
    };
    // Process 0 and an empty field mean unknown. Only two known and different values count as a
    // move, so a failed read does not cut a word in half.
    const std::vector<Case> cases = {
        {"same application and field", {300, field}, {300, field}, false},
        {"another application", {300, field}, {301, field}, true},
        {"another field", {300, field}, {300, other_field}, true},
        {"the event names no process", {300, field}, {0, field}, false},
        {"the field could not be read", {300, field}, {300, std::nullopt}, false},
        {"the word's field was not known", {300, std::nullopt}, {300, other_field}, false},
        {"the first word", {}, {300, field}, false},
    };
    for (const auto& c : cases) {
        auto s = state_with(kCtrlShift);
        s.word_place = c.word;
        (void)press(s, 9, 0, u"v");
        // The return value and the emptied engine have to agree: a reported move drops the word,
        // and no move leaves the "v" in place.
        EXPECT_EQ(follow_place(s, c.key), c.moved) << c.name;
        EXPECT_EQ(s.engine.is_empty(), c.moved) << c.name;
    }

    auto s = state_with(kCtrlShift);
    (void)follow_place(s, {300, field});
    (void)follow_place(s, {0, std::nullopt});
    // The second call knew neither part and must not erase the first. Had it done so, the move to
    // the other field on the next line would go unnoticed.
    EXPECT_EQ(s.word_place, (Place{300, field})) << "an unknown part keeps what was known";
    EXPECT_TRUE(follow_place(s, {300, other_field}));
    EXPECT_EQ(s.word_place, (Place{300, other_field}));
}

TEST(TapModifiers, ControlPressedAndReleasedAloneIsVerbatim) {
    constexpr std::int64_t kLeftCtrl = 59, kLeftShift = 56, kLeftCmd = 55;
    // Modifier events carry a low bit beside the general flag. The steps include it so that the
    // flags look like those of a real key.
    constexpr std::uint64_t kCtrlDown = kCtrl | 0x01, kShiftDown = kShift | 0x02;
    struct Step {
        // For a step of 0 the loop below sends key code 40 with the text "k", together with the
        // step's flags.
        std::int64_t keycode;  // 0: a key press of 'a'; -1: a mouse press
        std::uint64_t flags;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool enabled = true;
        bool paused = false;
        bool verbatim;
    };
    // Each step gives the flags as they stand after the event, so releasing Control alone shows 0.
    // With Command held, the same release leaves Command's bits, which is enough to rule out a
    // verbatim request.
    const std::vector<Case> cases = {
        {"Control alone", {{kLeftCtrl, kCtrlDown}, {kLeftCtrl, 0}}, true, false, true},
        {"Shift pressed meanwhile",
         {{kLeftCtrl, kCtrlDown}, {kLeftShift, kCtrlDown | kShiftDown}, {kLeftShift, kCtrlDown},
          {kLeftCtrl, 0}},
         true, false, false},
        {"Command held", {{kLeftCmd, kCmd | 0x08}, {kLeftCtrl, kCmd | 0x08 | kCtrlDown},
                          {kLeftCtrl, kCmd | 0x08}},
         true, false, false},
        {"a key pressed meanwhile", {{kLeftCtrl, kCtrlDown}, {0, kCtrlDown}, {kLeftCtrl, 0}},
         true, false, false},
        {"a mouse press meanwhile", {{kLeftCtrl, kCtrlDown}, {-1, 0}, {kLeftCtrl, 0}}, true,
         false, false},
        {"typing off", {{kLeftCtrl, kCtrlDown}, {kLeftCtrl, 0}}, false, false, false},
        {"typing paused", {{kLeftCtrl, kCtrlDown}, {kLeftCtrl, 0}}, true, true, false},
        {"Caps Lock is not looked at", {{57, 0x10000}}, true, false, false},
    };
    for (const auto& c : cases) {
        auto s = state_with(std::nullopt);
        // Set before the word is typed, so with typing off the engine never receives "tee". In the
        // paused case the word is typed normally and only the later steps are paused.
        s.settings.enabled = c.enabled;
        (void)press(s, 17, 0, u"t");
        (void)press(s, 14, 0, u"e");
        (void)press(s, 14, 0, u"e");  // "tê"
        bool verbatim = false;
        for (const auto& step : c.steps) {
            if (step.keycode == 0) {
                (void)press(s, 40, step.flags, u"k", c.paused);
            } else if (step.keycode < 0) {
                mouse_press(s);
            } else {
                const auto r = modifier_change(s, step.keycode, step.flags, c.paused);
                // Collected over all steps, so a verbatim output at the wrong step also fails the
                // cases that expect none.
                verbatim = verbatim || r.verbatim.has_value();
                if (r.verbatim && std::string(c.name) == "Control alone") {
                    // The screen shows "tê", two characters. Both are replaced by the three keys
                    // as typed.
                    EXPECT_EQ(*r.verbatim, Output::replace(2, U"tee"));
                }
            }
        }
        EXPECT_EQ(verbatim, c.verbatim) << c.name;
    }
}

TEST(TapModifiers, ModifierOnlyHotkeyFiresOnRelease) {
    auto s = state_with(kCtrlShift);
    EXPECT_EQ(modifier_change(s, 59, kCtrl | 0x01, false).hotkey, std::nullopt);
    EXPECT_EQ(modifier_change(s, 56, kCtrl | 0x01 | kShift | 0x02, false).hotkey, std::nullopt);
    // Fires at the first release, when Shift goes up and Control is still held. Releasing Control
    // afterwards must not fire it again.
    EXPECT_EQ(modifier_change(s, 56, kCtrl | 0x01, false).hotkey, Action::Toggle);
    EXPECT_EQ(modifier_change(s, 59, 0, false).hotkey, std::nullopt) << "fires once";

    // The same state is used again, so this also shows that the first round left nothing armed
    // that could fire here.
    s.front_is_settings = true;
    (void)modifier_change(s, 59, kCtrl | 0x01, false);
    (void)modifier_change(s, 56, kCtrl | 0x01 | kShift | 0x02, false);
    EXPECT_EQ(modifier_change(s, 56, kCtrl | 0x01, false).hotkey, std::nullopt)
        << "not acted on with the settings program in front";
}

TEST(TapModifiers, AMousePressDisarmsAModifierOnlyHotkey) {
    auto s = state_with(kCtrlShift);
    (void)modifier_change(s, 59, kCtrl | 0x01, false);
    (void)modifier_change(s, 56, kCtrl | 0x01 | kShift | 0x02, false);
    // Comes after both modifiers are down and before either is released, the moment when the
    // hotkey is waiting to fire. Shift-clicking or Control-clicking thus does not trigger it.
    mouse_press(s);
    EXPECT_EQ(modifier_change(s, 56, kCtrl | 0x01, false).hotkey, std::nullopt);
}

TEST(TapApplyOutput, ReplaceThenKeyPostsTheReplacementThenAMarkedCopyOfTheKey) {
    sim::Session session;
    sim::AppSpec app;
    app.pid = 300;
    session.add_app(app);
    session.set_field(300, u"thí");
    Statics statics;
    auto key = platform::Event::keyboard(platform::source_state::hid, 49, true);
    key.text.push_back(u' ');

    // The original event carries on by itself, so nothing may be posted or the space would arrive
    // twice.
    EXPECT_EQ(apply_output(session, statics, nullptr, key, Output::pass_through()),
              platform::Verdict::pass);
    EXPECT_TRUE(session.tap_posted().empty());

    // Removes the one character "í" and writes "is". The original space is swallowed and a copy
    // posted behind the replacement, so the space cannot land ahead of the new text.
    EXPECT_EQ(apply_output(session, statics, nullptr, key, Output::replace_then_key(1, U"is")),
              platform::Verdict::swallow);
    const auto posted = session.tap_posted();
    ASSERT_EQ(posted.size(), 5u);
    // The copy of the key must come last and keep its code and text. Its user data holds the
    // marker that tells it apart from the key that came in.
    EXPECT_EQ(posted.back().keycode(), 49);
    EXPECT_EQ(posted.back().text, u" ");
    EXPECT_EQ(posted.back().integer_field(platform::field::source_user_data), SYNTHETIC_MARKER);
    // "thí" loses "í" and gains "is" and then the space, which confirms that the five events
    // arrived in a working order.
    EXPECT_EQ(session.field(300).text(), u"this ");
}

}  // namespace
}  // namespace lurvin_app::app::tap
