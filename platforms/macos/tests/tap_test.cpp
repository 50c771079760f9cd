// The keyboard pipeline end to end: keys typed in a simulated session go through the event tap
// and its thread, and the tests look at what the application's text field holds.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "lurvin_app/app/layout.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_app/app/tap.hpp"
#include "lurvin_app/sim/session.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_app::app::tap {
namespace {

using namespace std::chrono_literals;
using lurvin_prefs::apps::AppOverrides;
using lurvin_prefs::apps::SendMode;
using lurvin_prefs::hotkey::Hotkey;
using lurvin_prefs::hotkey::HotkeyKey;
using lurvin_prefs::settings::Settings;
namespace et = platform::event_type;
namespace flag = platform::flag;

// The same number serves as the process id for adding the editor, finding its field and reading
// the events it received, so a second application in a test needs another one, such as 301 for
// mail.
constexpr std::int32_t kEditor = 300;
constexpr std::int64_t kDelete = 51, kLeftCtrl = 59, kLeftShift = 56, kRight = 124;

// The tests press this hotkey as key code 40 with the Control and Option flags, so changing the
// key here means changing those presses too.
const Hotkey kCtrlAltK{.key = HotkeyKey::character('k'), .ctrl = true, .alt = true};

// The method hotkey is set first and the change runs last, so a test can override it. The
// parameter is a plain function pointer, so only lambdas without captures fit.
Settings settings_with(void (*change)(Settings&) = nullptr) {
    Settings s;
    s.hotkeys.method = kCtrlAltK;
    if (change) change(s);
    return s;
}

// A session with one editor in front, the pipeline configured and its tap running.
struct Pipeline {
    // Starting comes last, when the application, the action hook and the settings are in place. A
    // test passes false for start_tap to arrange a failure or open a log first. The result is kept
    // in a field because a constructor cannot use ASSERT.
    explicit Pipeline(const Settings& settings = settings_with(), AppOverrides overrides = {},
                      sim::FieldOptions field = {}, bool start_tap = true) {
        sim::AppSpec editor;
        editor.pid = kEditor;
        editor.bundle_identifier = "com.example.editor";
        editor.field = field;
        session.add_app(editor);
        // The hook captures this, so a Pipeline must stay where it was built. The off-main flag
        // latches: once one action has come on another thread, a later one on the main thread does
        // not clear it.
        statics.POST_ACTION = [this](std::uint32_t action) {
            actions.push_back(action);
            action_off_main = action_off_main || !session.is_main_thread();
        };
        apply(statics, settings, overrides);
        if (start_tap) started = start(session, statics);
    }
    // The body runs before any member is destroyed, so the stop flag is already up when the
    // session goes down.
    ~Pipeline() { statics.STOP_WATCH = true; }

    std::u16string text() const { return session.field(kEditor).text(); }
    // Counts what reached the editor, not what was pressed: 0 means the tap swallowed the key and
    // 1 means it passed. The type is checked too, since the release carries the same key code.
    std::size_t received_key_downs(std::int64_t keycode) const {
        const auto events = session.received(kEditor);
        return static_cast<std::size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
            return e.type == et::key_down && e.keycode() == keycode;
        }));
    }

    // Declared before the session: the session's threads use it until the session has ended.
    Statics statics;
    sim::Session session;
    std::vector<std::uint32_t> actions;
    bool action_off_main = false;
    bool started = false;
};

// The engine works in UTF-32 and the field holds UTF-16, so the two can only be compared after
// this conversion.
std::u16string u16(std::u32string_view text) { return platform::to_utf16(text); }

// What the engine alone makes of the keys: the screen must hold exactly that.
std::u16string engine_text(const Settings& settings, std::u32string_view keys) {
    // A new engine for each call, so no word or state from an earlier case leaks into the expected
    // text.
    lurvin_core::engine::Engine engine(settings.config);
    return u16(lurvin_core::engine::simulate(engine, keys));
}

// 0x08 in a key string stands for the Delete key and is pressed by its code, because it is a key
// and not text. Any other character is cut to one UTF-16 unit, so the strings must stay below
// U+10000.
void type_keys(sim::Session& session, std::u32string_view keys) {
    for (const char32_t c : keys) {
        if (c == 0x08) {
            session.press(kDelete);
        } else {
            session.type(std::u16string(1, static_cast<char16_t>(c)));
        }
    }
}

// In the first word "tieeng" gives "tiêng" and the s then puts the tone on the ê that is already
// on screen, so the test covers rewriting earlier letters as well as adding new ones.
TEST(TapPipeline, TypedKeysBecomeVietnameseInTheField) {
    Pipeline p;
    ASSERT_TRUE(p.started);
    p.session.type(u"tieengs vieetj ");
    EXPECT_EQ(p.text(), u"tiếng việt ");
}

// The expected text is computed by the engine, not written out. A change to the spelling rules
// therefore leaves this test alone, and a failure points at the way edits are carried to the
// field.
TEST(TapPipeline, TheFieldFollowsTheEngine) {
    struct Case {
        const char* name;
        void (*change)(Settings&);
        std::u32string keys;
    };
    // A hex escape swallows every hex digit after it, so a letter from a to f straight after \x08
    // would become part of the escape. Split the literal in two if a case needs that.
    const std::vector<Case> cases = {
        {"Backspace inside a word", nullptr, U"vieetj\x08\x08s "},
        {"Backspace back into the previous word", nullptr, U"xin chaof \x08\x08o"},
        {"English restored at the word's end", nullptr, U"this is mys text "},
        {"VNI", [](Settings& s) { s.config.method = lurvin_core::config::Method::Vni; },
         U"tie6ng1 vie65t "},
        {"TCVN3", [](Settings& s) { s.config.charset = lurvin_core::charset::Charset::Tcvn3; },
         U"tieengs vieetj "},
        {"capitals and punctuation", nullptr, U"Dduwowngf, DDaf Nawngx. "},
    };
    for (const auto& c : cases) {
        // The same settings go to the pipeline and to the engine that computes the expected text;
        // if the two differed, the comparison would mean nothing. A null change leaves the
        // defaults.
        const auto settings = settings_with(c.change);
        Pipeline p(settings);
        type_keys(p.session, c.keys);
        EXPECT_EQ(p.text(), engine_text(settings, c.keys)) << c.name;
    }
}

// The marker is what sets the tap's own events apart from the user's. Without it, an inserted
// letter would be taken for a new key and go through the engine again.
TEST(TapPipeline, EverySyntheticEventCarriesTheMarker) {
    Pipeline p;
    p.session.type(u"tieengs this ");
    const auto posted = p.session.tap_posted();
    // Guards the loop below, which would pass without checking anything if no event had been
    // posted.
    ASSERT_FALSE(posted.empty());
    for (const auto& e : posted) {
        EXPECT_EQ(e.integer_field(platform::field::source_user_data), SYNTHETIC_MARKER);
    }
}

// The field keeps the first character of each event and drops the rest. With one character per
// event nothing is lost; with the default mode an insertion of several characters arrives cut
// short. The second half proves that the field really is that strict, so the first half is not
// passing by accident.
TEST(TapPipeline, PerKeySendingReachesAFieldThatTakesOneCharacterPerEvent) {
    sim::FieldOptions first_only;
    first_only.first_character_only = true;
    {
        Pipeline p(settings_with(), AppOverrides{std::nullopt, SendMode::PerKey}, first_only);
        p.session.type(u"tieengs vieetj ");
        EXPECT_EQ(p.text(), u"tiếng việt ");
        EXPECT_GT(p.session.now(), 0ms) << "per-key sending pauses after every pair";
    }
    {
        Pipeline p(settings_with(), AppOverrides{}, first_only);
        p.session.type(u"tieengs vieetj ");
        EXPECT_NE(p.text(), u"tiếng việt ") << "sending in chunks loses text in such a field";
    }
}

// The settings keep their default charset and only the override names VNI, so the text can match
// the VNI engine only if the override wins. The last check makes sure that the VNI result differs
// from the Unicode one.
TEST(TapPipeline, CharsetOverrideOfTheFrontApplication) {
    Pipeline p(settings_with(), AppOverrides{lurvin_core::charset::Charset::Vni, SendMode::Normal});
    p.session.type(u"tieengs ");
    auto vni = settings_with();
    vni.config.charset = lurvin_core::charset::Charset::Vni;
    EXPECT_EQ(p.text(), engine_text(vni, U"tieengs "));
    EXPECT_NE(p.text(), u"tiếng ");
}

TEST(TapPipeline, SelectDeleteMode) {
    Pipeline p;
    // Set on a tap that is already running, with no new apply or start, so the flag has to be
    // looked up while keys are handled.
    p.statics.SELECT_DELETE = true;
    p.session.type(u"tieengs vieetj ");
    EXPECT_EQ(p.text(), u"tiếng việt ");
    const auto posted = p.session.tap_posted();
    // The flags are compared as a whole, so a left arrow that carried any bit besides Shift would
    // not count.
    EXPECT_TRUE(std::any_of(posted.begin(), posted.end(), [](const auto& e) {
        return e.keycode() == 123 && e.flags == flag::shift;
    }));
    // Old letters have to go by being selected and typed over, so a single Delete event means that
    // the other way of erasing was used.
    EXPECT_FALSE(std::any_of(posted.begin(), posted.end(),
                             [](const auto& e) { return e.keycode() == kDelete; }));
}

// A word is begun before the hotkey so that the final check can show the key neither added a
// letter nor disturbed the text.
TEST(TapHotkeys, AKeyHotkeyIsSwallowedAndItsActionHandedToTheMainThread) {
    Pipeline p;
    p.session.type(u"vie");
    p.session.press(40, flag::control | flag::option);  // Control+Option+K
    // The action crosses from the tap's thread to the main one, so the session is settled before
    // the list is read.
    p.session.settle();
    // Action 1 belongs to the method hotkey and 0 to the toggle. Comparing the whole list also
    // catches an action that fires twice.
    EXPECT_EQ(p.actions, (std::vector<std::uint32_t>{1}));
    EXPECT_FALSE(p.action_off_main) << "actions run on the main thread, never on the tap's";
    EXPECT_EQ(p.received_key_downs(40), 0u);
    EXPECT_EQ(p.text(), u"vie");
}

TEST(TapHotkeys, WithTheSettingsProgramInFrontTheHotkeyIsAnOrdinaryKey) {
    Pipeline p;
    // Only the tap's own idea of what is in front changes here. The session still has the editor
    // in front, which is why the editor is where the passed key is counted.
    app_switched(p.statics, true);
    p.session.press(40, flag::control | flag::option);
    p.session.settle();
    EXPECT_TRUE(p.actions.empty());
    EXPECT_EQ(p.received_key_downs(40), 1u);
}

// While the modifiers go down it is still open whether an ordinary key will follow, so the hotkey
// can be decided only when they are let go. Two keys are released, yet just one action may result.
TEST(TapHotkeys, AModifierOnlyHotkeyFiresOnReleaseAndItsEventsPass) {
    Pipeline p;  // the toggle is Control+Shift
    p.session.modifier(kLeftCtrl, true);
    p.session.modifier(kLeftShift, true);
    p.session.settle();
    EXPECT_TRUE(p.actions.empty()) << "nothing fires on the press";
    p.session.modifier(kLeftShift, false);
    p.session.modifier(kLeftCtrl, false);
    p.session.settle();
    EXPECT_EQ(p.actions, (std::vector<std::uint32_t>{0}));
    const auto events = p.session.received(kEditor);
    // Two presses and two releases make four. A swallowed release would leave the application
    // believing that a modifier is still held.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const auto& e) { return e.type == et::flags_changed; }),
              4);
}

// The engine is bypassed but the hotkeys are not; otherwise a user who turned typing off could not
// use a hotkey to turn it on again.
TEST(TapHotkeys, HotkeysWorkWhileTypingIsOff) {
    Pipeline p(settings_with([](Settings& s) { s.enabled = false; }));
    p.session.type(u"tieengs ");
    EXPECT_EQ(p.text(), u"tieengs ") << "typing off: every key passes";
    p.session.press(40, flag::control | flag::option);
    p.session.settle();
    EXPECT_EQ(p.actions, (std::vector<std::uint32_t>{1}));
}

TEST(TapPipeline, ANonLatinInputSourcePausesTyping) {
    Pipeline p;
    // Chains the steps of an input source change: select the source, judge it, store the verdict.
    // The result says whether the paused state changed, not whether it is now paused. EXPECT is
    // used because ASSERT returns nothing and does not fit a lambda that returns bool.
    const auto pause_for = [&](const char* id) {
        EXPECT_TRUE(layout::select(p.session, id));
        return set_paused(p.statics, layout::must_pause(layout::current(p.session), true));
    };
    p.session.type(u"tiee");
    EXPECT_TRUE(pause_for("com.apple.inputmethod.VietnameseSimpleTelex"));
    p.session.type(u"ngs ");
    // "tiee" had already become "tiê" when the pause came. The letters n, g and s then arrive as
    // typed, so the s stays a letter and sets no tone.
    EXPECT_EQ(p.text(), u"tiêngs ") << "paused: the word was dropped and keys pass";
    EXPECT_TRUE(pause_for("com.apple.keylayout.US"));
    p.session.type(u"vieetj ");
    // The first word keeps its plain s even after typing resumes; only the keys from here on are
    // converted.
    EXPECT_EQ(p.text(), u"tiêngs việt ");
    EXPECT_FALSE(set_paused(p.statics, false)) << "no change, no reset";
}

// The click may have moved the caret, so the engine can no longer rely on what stands before it.
// The s therefore starts a new word, where it is an ordinary letter.
TEST(TapPipeline, AMouseClickEndsTheWord) {
    Pipeline p;
    p.session.type(u"tieeng");
    p.session.mouse_down();
    p.session.type(u"s");
    EXPECT_EQ(p.text(), u"tiêngs");
    // With the option off, only the two standing threads exist after the click; the exact list
    // would show an extra one started for a read.
    EXPECT_TRUE(p.session.thread_names() ==
                (std::vector<std::string>{"lurvin-secure-input", "lurvin-tap"}))
        << "no re-read without the re-edit option";
}

// The plain s shows that the word was dropped, and "việt" after it shows that the tap is on again.
// Keys may have gone by while it was off, so continuing the old word could edit the wrong letters.
TEST(TapPipeline, ATapTheSystemTurnedOffIsTurnedOnAgainAndTheWordDropped) {
    for (const bool by_timeout : {true, false}) {
        Pipeline p;
        p.session.type(u"tieeng");
        p.session.tap_disabled_by_system(by_timeout);
        p.session.type(u"s vieetj");
        EXPECT_EQ(p.text(), u"tiêngs việt") << (by_timeout ? "time-out" : "user input");
    }
}

TEST(TapPipeline, OwnMarkedEventsPassUntouched) {
    Pipeline p;
    p.session.type(u"tieeng");
    // Both counters are taken after the typing and compared again at the end, since a marked event
    // must not be counted as a key of the user's either.
    const auto generation = p.statics.REREAD_GENERATION.load();
    const auto count = p.statics.LAST_KEY_DOWN_COUNT.load();
    auto own = platform::Event::keyboard(platform::source_state::private_state, 1, true);
    // An s is chosen because it would show: had the engine received it after "tieeng", the field
    // would read "tiếng".
    own.text.push_back(u's');
    own.set_integer_field(platform::field::source_user_data, SYNTHETIC_MARKER);
    p.session.post(own);
    p.session.settle();
    EXPECT_EQ(p.text(), u"tiêngs") << "the engine never saw it";
    EXPECT_EQ(p.statics.REREAD_GENERATION.load(), generation);
    EXPECT_EQ(p.statics.LAST_KEY_DOWN_COUNT.load(), count);
}

// Neither apply nor start has run, so the callback is called by hand on statics as they were
// constructed. It must still let the user's input through, with a null proxy and with empty events
// for the types that are not keys.
TEST(TapPipeline, WithoutTapStateEveryKeyPasses) {
    sim::Session session;
    sim::AppSpec editor;
    editor.pid = kEditor;
    session.add_app(editor);
    Statics statics;
    auto proxy = platform::TapProxy{nullptr};
    auto key = platform::Event::keyboard(platform::source_state::hid, 1, true);
    key.text.push_back(u's');
    EXPECT_EQ(callback(session, statics, proxy, et::key_down, key), platform::Verdict::pass);
    EXPECT_EQ(callback(session, statics, proxy, et::left_mouse_down, {}), platform::Verdict::pass);
    EXPECT_EQ(callback(session, statics, proxy, et::tap_disabled_by_timeout, {}),
              platform::Verdict::pass);
}

// Before the tap on Control the field holds "tiếng". Pressing and releasing Control with no key in
// between replaces the word with the seven letters as they were typed.
TEST(TapPipeline, ControlTapTypesTheRawKeys) {
    Pipeline p(settings_with([](Settings& s) { s.config.ctrl_verbatim = true; }));
    p.session.type(u"tieengs");
    p.session.modifier(kLeftCtrl, true);
    p.session.modifier(kLeftCtrl, false);
    EXPECT_EQ(p.text(), u"tieengs");
}

// Keys typed while a password field had the keyboard never reach the tap; the word before the
// caret is read back so that the next letter continues it.
TEST(TapMissedKeys, AfterSecureInputTheWordBeforeTheCaretIsContinued) {
    // The word on screen is "vie" although the engine saw none of it. Once it has been read back,
    // e turns it into "viê" and j into "việ"; without the read the result would be "xin vieej".
    Pipeline p;
    p.session.type(u"xin ");
    p.session.set_secure_input(true, 77);
    p.session.run_for(40ms);  // the watcher notices
    p.session.type(u"vie");  // straight to the application
    p.session.set_secure_input(false);
    p.session.type(u"ej");
    EXPECT_EQ(p.text(), u"xin việ");
}

// The engine still held "vie" from before. Had it kept that word, the e would have erased one
// letter and inserted ê, leaving "viexê" on a screen that already said "viexy".
TEST(TapMissedKeys, AnUnreadableWordStartsAFreshOne) {
    Pipeline p;
    p.session.type(u"vie");
    p.session.set_secure_input(true);
    p.session.run_for(40ms);
    p.session.set_trusted(false);  // Accessibility reads fail from here on
    p.session.type(u"xy");
    p.session.set_secure_input(false);
    p.session.type(u"e");
    EXPECT_EQ(p.text(), u"viexye") << "the engine was reset: no mark on a word it cannot see";
}

TEST(TapMissedKeys, AWordReadBeforeTheMissedKeysIsDropped) {
    // Never deletes what it did not type: the Space typed under secure input ended the word
    // read after the click, so the next letter starts a word of its own.
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }));
    p.session.type(u"xin chao");
    p.session.mouse_down();
    p.session.run_for(100ms);
    {
        // The word is filled in on another thread, so it is read under its mutex. The block ends
        // before the typing goes on, because holding the lock would stand in the way of the tap
        // taking the word up.
        std::lock_guard lock(p.statics.pending_word_mutex);
        ASSERT_TRUE(p.statics.PENDING_WORD) << "the word after the click is read";
    }
    p.session.set_secure_input(true, 77);
    p.session.run_for(40ms);
    p.session.type(u" ");
    p.session.set_secure_input(false);
    p.session.type(u"f");
    // Taking up the stale word would have put the tone of f on "chao", two letters behind a Space
    // the engine never saw.
    EXPECT_EQ(p.text(), u"xin chao f");
}

// The field is changed without any key event, so the engine still believes that nothing follows
// "xin ". The request is served by the next key and then cleared, so each one is good for a single
// read.
TEST(TapMissedKeys, TheSelfTestCanAskForARead) {
    Pipeline p;
    p.session.type(u"xin ");
    p.session.set_field(kEditor, u"xin vie");  // typed behind the tap's back
    p.statics.REREAD_NOW = true;
    p.session.type(u"ej");
    EXPECT_EQ(p.text(), u"xin việ");
    EXPECT_FALSE(p.statics.REREAD_NOW.load());
}

TEST(TapReread, AfterAClickTheWordBeforeTheCaretIsContinued) {
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }));
    // Offset 8 is right after "chao" and before the second Space, so the test also shows that the
    // text behind the caret stays as it is.
    p.session.set_field(kEditor, u"xin chao ban", 8);
    p.session.mouse_down();
    // The checks bracket the 80 ms delay: nothing may be there at 79 ms, and by 81 ms the word is
    // ready for the next key.
    p.session.run_for(79ms);
    {
        std::lock_guard lock(p.statics.pending_word_mutex);
        EXPECT_FALSE(p.statics.PENDING_WORD) << "the read waits 80 ms";
    }
    p.session.run_for(2ms);
    p.session.type(u"f");
    EXPECT_EQ(p.text(), u"xin chào ban");
}

TEST(TapReread, ACaretKeyAsksForARereadToo) {
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }));
    // The caret starts before the o. The arrow moves it to the end, and only a read made after
    // that move finds all of "chao" and not just "cha".
    p.session.set_field(kEditor, u"chao", 3);
    p.session.press(kRight);
    p.session.run_for(100ms);
    p.session.type(u"f");
    EXPECT_EQ(p.text(), u"chào");
}

// The read is due 80 ms after the click, but the a comes at 40 ms. The engine is then already in a
// word of its own, so f marks that a and the field ends in "oà", with "chao" left alone.
TEST(TapReread, ANewerKeyAbandonsTheRead) {
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }));
    p.session.set_field(kEditor, u"xin chao");
    p.session.mouse_down();
    p.session.run_for(40ms);
    p.session.type(u"a");  // before the read is due
    p.session.run_for(100ms);
    {
        std::lock_guard lock(p.statics.pending_word_mutex);
        EXPECT_FALSE(p.statics.PENDING_WORD) << "a stale read hands over nothing";
    }
    p.session.type(u"f");
    EXPECT_EQ(p.text(), u"xin chaoà");
}

// The first read is due at 80 ms and the second at 120 ms, and the clock stops at 140 ms. Both
// moments have passed, so finding "hai" means that the older click delivered nothing or was
// replaced.
TEST(TapReread, OnlyTheNewestOfTwoClicksCanDeliver) {
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }));
    p.session.set_field(kEditor, u"mot hai", 3);
    p.session.mouse_down();
    p.session.run_for(40ms);
    p.session.set_field(kEditor, u"mot hai", 7);
    p.session.mouse_down();
    p.session.run_for(100ms);
    // Declared after the pipeline, so the lock is released before the pipeline is torn down.
    std::lock_guard lock(p.statics.pending_word_mutex);
    ASSERT_TRUE(p.statics.PENDING_WORD);
    EXPECT_EQ(p.statics.PENDING_WORD->word, U"hai");
}

TEST(TapReread, TheWordIsTakenUpOnlyInTheFieldItWasReadFrom) {
    // The keyboard went to another application before anyone told the main thread.
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }));
    constexpr std::int32_t kMail = 301;
    sim::AppSpec mail;
    mail.pid = kMail;
    mail.bundle_identifier = "com.example.mail";
    p.session.add_app(mail);
    p.session.set_field(kEditor, u"xin chao");
    p.session.set_field(kMail, u"hello");
    p.session.mouse_down();
    p.session.run_for(100ms);
    {
        std::lock_guard lock(p.statics.pending_word_mutex);
        ASSERT_TRUE(p.statics.PENDING_WORD) << "the editor's word is read";
    }
    p.session.bring_to_front(kMail);
    p.session.type(u"f");
    // If the editor's word had been used here, f would have erased two letters and inserted "ào",
    // turning "hello" into "helào".
    EXPECT_EQ(p.session.field(kMail).text(), u"hellof");
    EXPECT_EQ(p.text(), u"xin chao");
}

// After the full stop is deleted the screen shows "chao" with the caret behind it, just as when
// the word was read, yet it must not come back into use.
TEST(TapReread, AWordThatIsNotTakenByTheNextKeyIsDropped) {
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }));
    p.session.set_field(kEditor, u"chao");
    p.session.mouse_down();
    p.session.run_for(100ms);
    p.session.type(u".");
    p.session.press(kDelete);
    p.session.type(u"f");
    EXPECT_EQ(p.text(), u"chaof") << "the word served only the key right after the read";
}

// Start on a running tap succeeds without adding anything, and remove returns true only when there
// was a tap to remove. The watcher thread outlives the removal, and the second start must not add
// another.
TEST(TapStart, StartRemoveAndStartAgain) {
    Pipeline p;
    ASSERT_TRUE(p.started);
    EXPECT_TRUE(start(p.session, p.statics)) << "a running tap";
    EXPECT_EQ(p.session.thread_qos("lurvin-tap"), 0x21u);
    ASSERT_NE(p.statics.TAP.load(), nullptr);
    ASSERT_NE(p.statics.TAP_RUNLOOP.load(), nullptr);

    p.session.type(u"tiee");
    EXPECT_TRUE(remove(p.session, p.statics));
    EXPECT_FALSE(remove(p.session, p.statics));
    p.session.settle();
    EXPECT_EQ(p.session.thread_names(), (std::vector<std::string>{"lurvin-secure-input"}));
    p.session.type(u"ngs ");
    EXPECT_EQ(p.text(), u"tiêngs ") << "without a tap keys pass";

    ASSERT_TRUE(start(p.session, p.statics));
    // "tiê" was left unfinished when the tap was removed; the new tap begins with no word, so
    // "vieetj" is converted by itself.
    p.session.type(u"vieetj");
    EXPECT_EQ(p.text(), u"tiêngs việt");
    EXPECT_EQ(p.session.thread_names(),
              (std::vector<std::string>{"lurvin-secure-input", "lurvin-tap"}))
        << "one watcher for the life of the process";
}

// Two separate causes make start fail: the missing permission, then a thread that cannot be
// created. The last call shows that a failed start leaves nothing behind that would block a later
// one.
TEST(TapStart, NoTapWithoutThePermission) {
    Pipeline p(settings_with(), {}, {}, false);
    p.session.set_trusted(false);
    EXPECT_FALSE(start(p.session, p.statics));
    EXPECT_EQ(p.statics.TAP.load(), nullptr);
    p.session.settle();
    EXPECT_TRUE(p.session.thread_names().empty()) << "no watcher either";

    p.session.set_thread_spawn_fails(true);
    p.session.set_trusted(true);
    EXPECT_FALSE(start(p.session, p.statics));
    p.session.set_thread_spawn_fails(false);
    EXPECT_TRUE(start(p.session, p.statics));
}

// The front flag is set and a word is begun before the settings are applied, because the test is
// about what survives: the flag does and the word does not.
TEST(TapApply, NewSettingsDropTheWordAndKeepTheTapsOwnFlags) {
    Pipeline p;
    app_switched(p.statics, true);
    p.session.type(u"tiee");
    apply(p.statics, settings_with([](Settings& s) { s.reedit_word = true; }),
          AppOverrides{std::nullopt, SendMode::PerKey});
    EXPECT_TRUE(p.statics.REREAD_ENABLED.load());
    EXPECT_TRUE(p.statics.SEND_PER_KEY.load());
    {
        // Apply writes this state as well, so the lock is confined to the block and is free again
        // before the second call.
        std::lock_guard lock(p.statics.tap_state_mutex);
        ASSERT_TRUE(p.statics.TAP_STATE);
        EXPECT_TRUE(p.statics.TAP_STATE->engine.is_empty());
        EXPECT_TRUE(p.statics.TAP_STATE->front_is_settings);
        EXPECT_TRUE(p.statics.TAP_STATE->settings.reedit_word);
    }
    // Going back to plain settings must clear both flags, so apply has to write them every time
    // and not just switch them on.
    apply(p.statics, settings_with(), AppOverrides{});
    EXPECT_FALSE(p.statics.REREAD_ENABLED.load());
    EXPECT_FALSE(p.statics.SEND_PER_KEY.load());
}

// The log the self-test reads its verdicts from: what the tap saw and did, one line each.
TEST(TapLog, KeysClicksAndReleasesAreLoggedWhileTheLogIsOn) {
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time apart, and the folder is cleared first in
    // case an earlier process with that id left one behind.
    const auto home = fs::temp_directory_path() / ("lurvin-tap-log-" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home);
    // The tap is not started yet, so the log is in place before the first event and nothing is
    // missing from its beginning.
    Pipeline p(settings_with([](Settings& s) { s.reedit_word = true; }), {}, {}, false);
    {
        // The process's log, for this test only.
        struct LogOn {
            // The global holds a bare pointer while this object owns the log. The destructor's
            // body clears the global before the member is destroyed, so the pointer never outlives
            // its log.
            explicit LogOn(std::unique_ptr<debug::Log> l) : log(std::move(l)) {
                debug::LOG.store(log.get());
            }
            ~LogOn() { debug::LOG.store(nullptr); }
            std::unique_ptr<debug::Log> log;
        } on(debug::Log::open(p.session, home.string()));
        ASSERT_TRUE(on.log);
        ASSERT_TRUE(start(p.session, p.statics));
        p.session.type(u"as");
        p.session.press(57);  // Caps Lock as a key press
        p.session.tap_disabled_by_system();
        p.session.set_field(kEditor, u"xin chao");
        p.session.mouse_down();
        // Longer than the 80 ms delay, so the read has been made and logged before f takes the
        // word up.
        p.session.run_for(100ms);
        p.session.type(u"f");
        p.session.set_secure_input(true, 77);
        // Gives the watcher time to notice and log each change of secure input before the next
        // step.
        p.session.run_for(30ms);
        p.session.type(u"ab");
        p.session.set_secure_input(false);
        p.session.run_for(30ms);
        p.session.press(36);  // Return
    }  // the log writes what was sent

    std::ifstream in(home / "Library/Logs/Lurvin/lurvin.log");
    std::stringstream content;
    content << in.rdbuf();
    std::vector<std::string> messages;
    // The first nine characters are the time, which the test cannot predict. A shorter line would
    // make substr throw and fail the test.
    for (std::string line; std::getline(content, line);) messages.push_back(line.substr(9));
    fs::remove_all(home);
    // The order counts as much as the wording. For "as" the s erases one letter and inserts "á";
    // for "chao" the f keeps "ch", erases two and inserts "ào". The letters a and b have no lines
    // of their own, since the tap never received them, and show up just in the line about two
    // missed keys.
    const std::vector<std::string> want = {
        "down   0 Some('a') rep=0 pid=0 flags=0x0 Char('a') -> PassThrough",
        "up     0",
        "down   1 Some('s') rep=0 pid=0 flags=0x0 Char('s') -> Replace { backspaces: 1, insert: \"á\" }",
        "up     1",
        "down  57 None (phím bổ trợ, bỏ qua)",
        "up    57",
        "tap bị hệ thống tắt, bật lại (bỏ từ đang gõ)",
        "click chuột (bỏ từ đang gõ)",
        "đọc lại sau khi dời con trỏ: Some(\"chao\")",
        "gõ tiếp từ trước con trỏ \"chao\"",
        "down   3 Some('f') rep=0 pid=0 flags=0x0 Char('f') -> Replace { backspaces: 2, insert: \"ào\" }",
        "up     3",
        "nhập an toàn: true (pid 77)",
        "nhập an toàn: false (pid 0)",
        "lọt 2 phím, chữ trước con trỏ: Some(\"chàoab\")",
        "down  36 Some('\\r') rep=0 pid=0 flags=0x0 Boundary -> PassThrough",
        "up    36",
    };
    EXPECT_EQ(messages, want);
}

}  // namespace
}  // namespace lurvin_app::app::tap
