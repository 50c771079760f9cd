/*
 * Checks how key presses and held modifiers become a hotkey. Most tests feed hand-made frames
 * straight to the capture step, with no window drawn, and read the outcome from the app: the
 * action being captured, the pending combination, the message and the settings. That state carries
 * over from frame to frame, so an attempt begins with start and a modifier-only one needs a later
 * frame with all keys up. The last test runs the whole window's update and watches the settings
 * file being saved.
 */
#include "lurvin_settings/capture.hpp"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "imgui_fixture.hpp"
#include "page_gui.hpp"

using namespace lurvin_settings;
using lurvin_prefs::hotkey::Action;
using lurvin_prefs::hotkey::Hotkey;
using lurvin_prefs::hotkey::HotkeyKey;
using lurvin_prefs::hotkey::Modifiers;
using lurvin_prefs::settings::Settings;

namespace {

constexpr Modifiers NONE{};
constexpr Modifiers CTRL{.ctrl = true};
constexpr Modifiers SHIFT{.shift = true};
constexpr Modifiers CTRL_SHIFT{.ctrl = true, .shift = true};
constexpr Modifiers CTRL_ALT{.ctrl = true, .alt = true};
// The Command key is kept in the field named win.
constexpr Modifiers CMD{.win = true};

// The page fixture's quiet world, with a settings file and the input method running.
World quiet_world() {
    World w = PageGui::quiet_world();
    // Gives default settings whatever was changed before; the window test replaces it with one
    // that returns what was saved.
    w.reload = [] { return std::optional<Settings>(Settings{}); };
    w.engine_status = [] { return lurvin_prefs::engine::Status::Running; };
    return w;
}

// A window on the system page capturing for one action; frames are fed to the capture step.
struct Capture : ::testing::Test {
    // The system page is needed: on another page the capture step ends the capture.
    SettingsApp app{Page::System, std::nullopt, std::nullopt, quiet_world()};

    // Puts the app into capture directly, without a click. Clearing the pending keys and the
    // message keeps an earlier attempt in the same test from leaking into this one.
    void start(Action action) {
        app.capturing = action;
        app.capture_pending = Hotkey{};
        app.capture_message.reset();
    }
    // One frame of input. The held modifiers are the state during the frame, while each key press
    // also carries the modifiers it came with; tests keep the two in agreement.
    void frame(Modifiers held, std::vector<shell::KeyPress> keys = {}, bool focused = true) {
        shell::Frame f;
        f.held = held;
        f.keys = std::move(keys);
        f.focused = focused;
        capture::step(app, f);
    }
    // Without a key this is a combination of modifiers alone. It is static so that the window test
    // can use it without the fixture.
    static Hotkey hk(std::optional<HotkeyKey> key, Modifiers m) {
        return Hotkey{.key = key, .ctrl = m.ctrl, .shift = m.shift, .alt = m.alt, .win = m.win};
    }
};

// The refusal message after the name of what was pressed. It is a std::string so that a plain
// literal such as "K" can be put in front with +.
const std::string INVALID_TAIL =
    " chưa dùng được. Cần ít nhất hai phím bổ trợ (vd. Control+Shift), hoặc phím bổ trợ kèm "
    "một phím (vd. Option+Z). Bấm lại, hoặc Esc để huỷ.";

}  // namespace

TEST(CaptureKeys, WhatEachPressedKeyIs) {
    EXPECT_EQ(capture::key_of(GLFW_KEY_SPACE), HotkeyKey::space());
    EXPECT_EQ(capture::key_of(GLFW_KEY_0), HotkeyKey::character('0'));
    EXPECT_EQ(capture::key_of(GLFW_KEY_9), HotkeyKey::character('9'));
    // GLFW numbers its letter keys by the capital, 65 for A, but a hotkey holds the small letter,
    // so the result must be 'a'.
    EXPECT_EQ(capture::key_of(GLFW_KEY_A), HotkeyKey::character('a'));
    EXPECT_EQ(capture::key_of(GLFW_KEY_Z), HotkeyKey::character('z'));
    EXPECT_EQ(capture::key_of(GLFW_KEY_F1), HotkeyKey::function(1));
    EXPECT_EQ(capture::key_of(GLFW_KEY_F12), HotkeyKey::function(12));
    // F13 is the first function key past the accepted range, and the keypad's 1 does not count as
    // the digit 1. Escape is no hotkey key either; cancelling is a separate step.
    for (int ignored : {GLFW_KEY_TAB, GLFW_KEY_ENTER, GLFW_KEY_LEFT, GLFW_KEY_UP, GLFW_KEY_F13,
                        GLFW_KEY_BACKSPACE, GLFW_KEY_DELETE, GLFW_KEY_HOME, GLFW_KEY_COMMA,
                        GLFW_KEY_LEFT_CONTROL, GLFW_KEY_ESCAPE, GLFW_KEY_KP_1})
        EXPECT_FALSE(capture::key_of(ignored)) << "key " << ignored;
}

// One key press with its modifiers; what the capture makes of it.
TEST_F(Capture, SingleKeyPresses) {
    struct Case {
        int key;
        Modifiers mods;
        std::optional<Hotkey> assigned;   // none: the capture goes on
        std::optional<std::string> message;
    };
    // A letter, a digit or Space is refused alone but accepted with a modifier, even a single one.
    // A function key is accepted alone.
    const std::vector<Case> cases = {
        {GLFW_KEY_K, NONE, std::nullopt, "K" + INVALID_TAIL},
        {GLFW_KEY_SPACE, NONE, std::nullopt, "Space" + INVALID_TAIL},
        {GLFW_KEY_7, NONE, std::nullopt, "7" + INVALID_TAIL},
        {GLFW_KEY_F5, NONE, hk(HotkeyKey::function(5), NONE), std::nullopt},
        {GLFW_KEY_SPACE, CMD, hk(HotkeyKey::space(), CMD), std::nullopt},
        {GLFW_KEY_K, CTRL_ALT, hk(HotkeyKey::character('k'), CTRL_ALT), std::nullopt},
        {GLFW_KEY_F12, CTRL_SHIFT, hk(HotkeyKey::function(12), CTRL_SHIFT), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key));
        // Fresh settings for each case, so that a binding made by one cannot satisfy or upset the
        // checks of another.
        app.settings = Settings{};
        start(Action::Method);
        // A usable key settles the matter in the frame it is pressed; no release is needed.
        frame(c.mods, {{c.key, c.mods}});
        EXPECT_EQ(app.capture_message, c.message);
        if (c.assigned) {
            EXPECT_FALSE(app.capturing);
            EXPECT_EQ(app.settings.hotkeys.method, c.assigned);
        } else {
            EXPECT_EQ(app.capturing, Action::Method) << "an invalid combination keeps capturing";
            EXPECT_EQ(app.settings, Settings{}) << "an invalid combination changes nothing";
        }
    }
}

TEST_F(Capture, EscapeCancelsOnlyWithoutModifiersAndOtherKeysAreIgnored) {
    start(Action::Settings);
    // A message from an earlier refusal, planted to show that cancelling does not clear it.
    app.capture_message = "K" + INVALID_TAIL;
    frame(SHIFT, {{GLFW_KEY_ESCAPE, SHIFT}, {GLFW_KEY_TAB, SHIFT}, {GLFW_KEY_ENTER, SHIFT},
                  {GLFW_KEY_RIGHT, SHIFT}, {GLFW_KEY_F13, SHIFT}});
    EXPECT_EQ(app.capturing, Action::Settings) << "Shift+Escape and the other keys are ignored";
    // Shift was held in the frame before and is now up, which would normally offer Shift alone and
    // replace the message. The message stays, so Escape is dealt with first.
    frame(NONE, {{GLFW_KEY_ESCAPE, NONE}});
    EXPECT_FALSE(app.capturing);
    EXPECT_EQ(app.capture_message, "K" + INVALID_TAIL) << "cancelling leaves the message";
    EXPECT_EQ(app.settings, Settings{});
}

TEST_F(Capture, OnlyTheFirstUsableKeyOfAFrameCounts) {
    start(Action::Method);
    // Tab is passed over as unusable, J is taken, and K in the same frame does not overwrite it.
    frame(CTRL, {{GLFW_KEY_TAB, CTRL}, {GLFW_KEY_J, CTRL}, {GLFW_KEY_K, CTRL}});
    EXPECT_EQ(app.settings.hotkeys.method, hk(HotkeyKey::character('j'), CTRL));
}

TEST_F(Capture, ModifierAloneIsRefusedAndTheNextAttemptStartsAfresh) {
    start(Action::Method);
    // The modifier arrives as a key press too, which is ignored; what counts is that it is held.
    // The next frame, with nothing held, offers it.
    frame(CTRL, {{GLFW_KEY_LEFT_CONTROL, CTRL}});
    frame(NONE);
    EXPECT_EQ(app.capture_message, "Control" + INVALID_TAIL);
    EXPECT_EQ(app.capturing, Action::Method);
    EXPECT_EQ(app.capture_pending, Hotkey{}) << "the refused attempt is forgotten";
    // If Control were still pending, this would make Control+Shift, a valid combination, and it
    // would be assigned instead of refused.
    frame(SHIFT);
    frame(NONE);
    EXPECT_EQ(app.capture_message, "Shift" + INVALID_TAIL) << "Control is not carried over";
}

TEST_F(Capture, ModifiersHeldAtAnyTimeMakeTheCombinationOfferedWhenAllAreUp) {
    // The toggle has Control+Shift by default. Left in place, it would cause the message about a
    // moved combination, and the check for no message would fail.
    app.settings.hotkeys.toggle.reset();
    for (auto release_first : {CTRL, SHIFT}) {
        app.settings.hotkeys.method.reset();
        start(Action::Method);
        frame(CTRL);
        frame(CTRL_SHIFT);
        // One modifier goes up before the other, in both orders over the two rounds. The result is
        // still Control+Shift, so the pending combination gathers what was held at any time, not
        // what was held last.
        frame(release_first == CTRL ? SHIFT : CTRL);
        EXPECT_EQ(app.capturing, Action::Method) << "nothing is offered while a key is held";
        frame(NONE);
        EXPECT_FALSE(app.capturing);
        EXPECT_EQ(app.settings.hotkeys.method, hk(std::nullopt, CTRL_SHIFT));
        EXPECT_FALSE(app.capture_message);
        EXPECT_EQ(app.capture_pending, Hotkey{});
    }
}

TEST_F(Capture, TakingAnotherActionsCombinationSaysSo) {
    // The test rests on this default; if it changes, stop here rather than fail confusingly below.
    ASSERT_EQ(app.settings.hotkeys.toggle, hk(std::nullopt, CTRL_SHIFT));
    start(Action::Method);
    frame(CTRL_SHIFT);
    frame(NONE);
    EXPECT_FALSE(app.settings.hotkeys.toggle) << "the toggle loses its combination";
    EXPECT_EQ(app.settings.hotkeys.method, hk(std::nullopt, CTRL_SHIFT));
    EXPECT_EQ(app.capture_message,
              "Control+Shift trước đây dùng cho \"Bật/tắt tiếng Việt\", nay đã chuyển sang "
              "\"Đổi kiểu gõ\".");

    // The method already owns the combination now. Since start clears the first message, the check
    // below sees only what this attempt produces.
    start(Action::Method);
    frame(CTRL_SHIFT);
    frame(NONE);
    EXPECT_FALSE(app.capture_message) << "an action given its own combination again";
}

TEST_F(Capture, LeavingThePageOrLosingFocusEndsItSilently) {
    start(Action::Toggle);
    frame(CTRL, {}, /*focused=*/false);
    EXPECT_FALSE(app.capturing);
    start(Action::Toggle);
    app.page = Page::Overview;
    // A valid combination pressed in the very frame the page has changed, so the page must be
    // checked before the keys.
    frame(CTRL_ALT, {{GLFW_KEY_K, CTRL_ALT}});
    EXPECT_FALSE(app.capturing);
    EXPECT_EQ(app.settings, Settings{}) << "keys pressed elsewhere bind nothing";
    EXPECT_FALSE(app.capture_message);
}

// The capture inside the window's frame: the combination is saved in the frame it is pressed.
TEST(CaptureInTheWindow, ABindingIsSavedInItsOwnFrame) {
    HeadlessGui gui;
    int saves = 0;
    std::optional<Settings> file = Settings{};
    World world = quiet_world();
    // Reading and saving share one variable, so the app reads back what it wrote.
    world.reload = [&] { return file; };
    world.save = [&](const Settings& s) {
        ++saves;
        file = s;
        return std::error_code();
    };
    SettingsApp app{Page::System, std::nullopt, std::nullopt, world};
    app.capturing = Action::Settings;
    double now = 0;
    // The arguments stand in the opposite order to the fixture's frame: keys first, then the held
    // modifiers.
    auto frame = [&](std::vector<shell::KeyPress> keys, Modifiers held) {
        gui.bare([&] {
            shell::Frame input;
            input.now = now += 0.1;
            input.keys = std::move(keys);
            input.held = held;
            shell::Commands commands;
            app.update(input, commands);
        });
    };
    // An idle frame while capturing saves nothing, so the single save counted next comes from the
    // binding.
    frame({}, NONE);
    EXPECT_EQ(saves, 0);
    frame({{GLFW_KEY_S, CTRL_ALT}}, CTRL_ALT);
    EXPECT_EQ(saves, 1);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->hotkeys.settings, Capture::hk(HotkeyKey::character('s'), CTRL_ALT));
    EXPECT_FALSE(app.capturing);
}
