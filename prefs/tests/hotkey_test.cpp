/*
 * Checks hotkeys from their text form, through the table that binds them to actions, to the
 * matcher that turns key events into actions. A combination with a key fires when that key goes
 * down, while one of modifiers alone fires when a modifier is released, provided nothing else was
 * pressed meanwhile. The matcher sees the modifiers as they stand after each event, so the tests
 * that play sequences update them first.
 */
#include "lurvin_prefs/hotkey.hpp"

#include <sstream>

#include <gtest/gtest.h>

using namespace lurvin_prefs::hotkey;

namespace {

// No key means a combination of modifiers alone. The flags go ctrl, shift, alt, win, while the
// text form puts alt before shift.
Hotkey hk(std::optional<HotkeyKey> key, bool ctrl, bool shift, bool alt, bool win) {
    return Hotkey{key, ctrl, shift, alt, win};
}

const char* name(Action a) {
    switch (a) {
    case Action::Toggle: return "toggle";
    case Action::Method: return "method";
    case Action::Settings: return "settings";
    }
    // Reached only by a value outside the enum. With no default label, compilers can warn when a
    // new action lacks its case.
    return "?";
}

}  // namespace

TEST(HotkeySpec, ParsesValidTexts) {
    // Case and blanks around the parts do not matter, and a repeated modifier counts once. Of two
    // keys the last wins, so "ctrl+a+7" is ctrl+7. A function key may stand without modifiers.
    const struct {
        const char* text;
        Hotkey want;
    } cases[] = {
        {"ctrl+shift", hk(std::nullopt, true, true, false, false)},
        {"ctrl + shift", hk(std::nullopt, true, true, false, false)},
        {"Shift+Alt", hk(std::nullopt, false, true, true, false)},
        {"f12", hk(HotkeyKey::function(12), false, false, false, false)},
        {"f01", hk(HotkeyKey::function(1), false, false, false, false)},
        {"ctrl+alt+K", hk(HotkeyKey::character('k'), true, false, true, false)},
        {"win+space", hk(HotkeyKey::space(), false, false, false, true)},
        {"ctrl+ctrl+shift", hk(std::nullopt, true, true, false, false)},
        {"ctrl+a+7", hk(HotkeyKey::character('7'), true, false, false, false)},
        {" ctrl+\tshift+win+alt+9 ", hk(HotkeyKey::character('9'), true, true, true, true)},
    };
    for (const auto& c : cases) EXPECT_EQ(Hotkey::parse(c.text), c.want) << c.text;
}

TEST(HotkeySpec, RejectsInvalidTexts) {
    // A letter, digit or space needs a modifier, and modifiers alone need two different ones, so
    // "ctrl+ctrl" fails where "ctrl+ctrl+shift" passes. An empty part, a function key outside 1 to
    // 12, or a character outside the known keys spoils the whole text.
    for (const char* text : {"", "k", "ctrl", "ctrl+ctrl", "f13", "f0", "f", "cmd+k", "ctrl+",
                             "ctrl++k", "+ctrl+shift", "ctrl+kk", "ctrl+é", "space", "5",
                             "ctrl+f1x", "ctrl+shift+\xFF"}) {
        EXPECT_EQ(Hotkey::parse(text), std::nullopt) << "accepted \"" << text << '"';
    }
}

TEST(HotkeySpec, TextsRoundTripAndDisplay) {
    const struct {
        Hotkey key;
        const char* spec;
        const char* shown;
    } cases[] = {
        {hk(HotkeyKey::character('k'), true, true, true, true), "ctrl+alt+shift+win+k",
         "Control+Option+Shift+Command+K"},
        {hk(HotkeyKey::function(12), false, false, false, false), "f12", "F12"},
        {hk(HotkeyKey::space(), true, false, false, false), "ctrl+space", "Control+Space"},
        {hk(std::nullopt, true, true, false, false), "ctrl+shift", "Control+Shift"},
        {hk(HotkeyKey::character('5'), false, false, false, true), "win+5", "Command+5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.key.to_spec(), c.spec);
        EXPECT_EQ(c.key.fmt(), c.shown);
        EXPECT_EQ(Hotkey::parse(c.key.to_spec()), c.key) << c.spec;
    }
    // The names are given in the order ctrl, alt, shift, win, and those of modifiers not in use
    // are skipped: alt and shift pick "O" and "S", then comes the key as a capital.
    EXPECT_EQ(hk(HotkeyKey::character('q'), false, true, true, false).named_parts({"C", "O", "S", "M"}),
              (std::vector<std::string>{"O", "S", "Q"}));
}

TEST(Hotkeys, DefaultsAndBindingsInActionOrder) {
    Hotkeys keys;
    ASSERT_EQ(keys.bindings().count, 1u);
    EXPECT_EQ(keys.toggle->to_spec(), "ctrl+shift");
    keys.settings = hk(HotkeyKey::function(5), false, false, false, false);
    const auto b = keys.bindings();
    ASSERT_EQ(b.count, 2u);
    EXPECT_EQ(b.items[0].action, Action::Toggle);
    // Unset actions leave no gap: method has no hotkey, so settings moves up to index 1.
    EXPECT_EQ(b.items[1].action, Action::Settings);
}

TEST(Hotkeys, AssignTakesTheCombinationFromAnotherAction) {
    const Hotkey cok = hk(HotkeyKey::character('k'), true, false, true, false);
    Hotkeys keys;
    keys.settings = cok;
    // The result is the action that lost the combination, so that a caller can tell the user about
    // it.
    EXPECT_EQ(keys.assign(Action::Method, cok), Action::Settings);
    EXPECT_EQ(keys.method, cok);
    EXPECT_EQ(keys.settings, std::nullopt);
    EXPECT_TRUE(keys.toggle.has_value());

    EXPECT_EQ(keys.assign(Action::Method, cok), std::nullopt) << "its own slot is no loss";
    // Settings is empty at this point as well. Two empty slots are not the same combination, so
    // clearing one reports no loss.
    EXPECT_EQ(keys.assign(Action::Toggle, std::nullopt), std::nullopt);
    EXPECT_EQ(keys.toggle, std::nullopt);
    EXPECT_EQ(keys.method, cok) << "clearing one slot cleared another";

    // A hand-edited file may bind one combination twice: both lose it, the last is named.
    Hotkeys dup;
    dup.toggle = dup.method = cok;
    EXPECT_EQ(dup.assign(Action::Settings, cok), Action::Method);
    // Only settings is left: toggle and method were both emptied.
    EXPECT_EQ(dup.bindings().count, 1u);
}

// Each step is "+name" (down) or "-name" (up); names are ctrl, shift, alt, win, a hotkey key
// (a letter, a digit, f1..f12, space) or "other" for a key without a hotkey value. The result
// lists what fired, one word per firing.
std::string run(const Hotkeys& keys, std::initializer_list<const char*> steps) {
    // A new matcher for each sequence, so no half-pressed combination carries over from the last
    // one.
    HotkeyMatcher m;
    Modifiers mods;
    std::ostringstream fired;
    for (const std::string step : steps) {
        const bool down = step[0] == '+';
        const std::string what = step.substr(1);
        // Starts as a modifier event without a key; the last branch turns it into an ordinary key.
        KeyEvent ev{std::nullopt, down, true};
        if (what == "ctrl") mods.ctrl = down;
        else if (what == "shift") mods.shift = down;
        else if (what == "alt") mods.alt = down;
        else if (what == "win") mods.win = down;
        else {
            ev.modifier_change = false;
            if (what == "space") ev.key = HotkeyKey::space();
            else if (what.size() == 1) ev.key = HotkeyKey::character(what[0]);
            else if (what[0] == 'f') ev.key = HotkeyKey::function(std::stoi(what.substr(1)));
        }
        if (const auto a = m.on_key(ev, mods, keys.bindings())) fired << name(*a) << ' ';
    }
    return fired.str();
}

TEST(HotkeyMatcher, EventSequences) {
    Hotkeys defaults;
    Hotkeys rich;
    rich.method = hk(HotkeyKey::character('k'), true, false, false, false);
    rich.settings = hk(HotkeyKey::space(), false, false, false, true);
    Hotkeys three = defaults;
    three.method = hk(std::nullopt, true, true, true, false);
    Hotkeys twice;
    // One key for two actions: the first in action order fires, so the sequence gives toggle twice
    // and method never.
    twice.toggle = twice.method = hk(HotkeyKey::function(5), false, false, false, false);

    // In the first row ctrl+shift is complete after two steps and fires at "-shift"; "-ctrl" then
    // adds nothing. With alt added, the default keys fire nothing, while the set that binds
    // ctrl+alt+shift fires method at "-alt" and does not fire toggle at "-shift" after it.
    // Combinations with a key need exactly their modifiers: ctrl+k stays silent while shift or alt
    // is held too.
    const struct {
        const Hotkeys& keys;
        std::initializer_list<const char*> steps;
        const char* want;
    } cases[] = {
        {defaults, {"+ctrl", "+shift", "-shift", "-ctrl"}, "toggle "},
        {defaults, {"+shift", "+ctrl", "-ctrl", "-shift"}, "toggle "},
        {defaults, {"+ctrl", "+shift", "+k", "-k", "-shift", "-ctrl"}, ""},
        {defaults, {"+ctrl", "+shift", "+other", "-shift"}, ""},
        {defaults, {"+ctrl", "+shift", "+alt", "-alt", "-shift"}, ""},
        {three, {"+ctrl", "+shift", "+alt", "-alt", "-shift"}, "method "},
        {defaults, {"+ctrl", "+shift", "-k", "-shift"}, "toggle "},  // a key release keeps it armed
        {defaults, {"+ctrl", "+shift", "-shift", "+shift", "-shift", "-ctrl"}, "toggle toggle "},
        {defaults, {"+ctrl", "-ctrl", "+shift", "-shift"}, ""},
        {twice, {"+f5", "-f5", "+f5"}, "toggle toggle "},
        {rich, {"+ctrl", "+k", "-k", "+k"}, "method method "},
        {rich, {"+ctrl", "+shift", "+k"}, ""},
        {rich, {"+k", "+alt", "+ctrl", "+k"}, ""},
        {rich, {"+win", "+space", "-space", "+shift", "+space"}, "settings "},
    };
    for (const auto& c : cases) {
        std::string steps;
        for (const char* s : c.steps) steps += std::string(s) + ' ';
        EXPECT_EQ(run(c.keys, c.steps), c.want) << "after " << steps;
    }
}
