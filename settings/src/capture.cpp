/*
 * Turns one frame's key presses and held modifiers into a hotkey for the action being captured.
 * step does nothing unless app.capturing holds an action; it ends a capture by dropping it or by
 * handing a candidate to finish_capture. finish_capture either assigns the hotkey and closes the
 * capture, or leaves it open with a message so that the user can press again. Modifiers gathered
 * across frames are kept in app.capture_pending.
 */
#include "lurvin_settings/capture.hpp"

#include <GLFW/glfw3.h>

namespace lurvin_settings {

namespace capture {

namespace {

bool any(const lurvin_prefs::hotkey::Modifiers& m) { return m.ctrl || m.shift || m.alt || m.win; }

}  // namespace

// Relies on GLFW numbering the digits, the letters and F1 to F12 without gaps: GLFW_KEY_F5 is 4
// past F1, so it becomes function 5. A key outside these ranges gives nullopt, and step passes on
// to the next press.
std::optional<HotkeyKey> key_of(int key) {
    if (key == GLFW_KEY_SPACE) return HotkeyKey::space();
    if (key >= GLFW_KEY_0 && key <= GLFW_KEY_9)
        return HotkeyKey::character(static_cast<char>('0' + (key - GLFW_KEY_0)));
    if (key >= GLFW_KEY_A && key <= GLFW_KEY_Z)
        return HotkeyKey::character(static_cast<char>('a' + (key - GLFW_KEY_A)));
    if (key >= GLFW_KEY_F1 && key <= GLFW_KEY_F12) return HotkeyKey::function(key - GLFW_KEY_F1 + 1);
    return std::nullopt;
}

std::string_view action_name(Action action) {
    switch (action) {
    case Action::Method: return "Đổi kiểu gõ";
    case Action::Settings: return "Mở cửa sổ cài đặt";
    case Action::Toggle: break;
    }
    return "Bật/tắt tiếng Việt";
}

std::string invalid_message(const Hotkey& hotkey) {
    return hotkey.fmt() +
           " chưa dùng được. Cần ít nhất hai phím bổ trợ (vd. Control+Shift), hoặc phím bổ trợ "
           "kèm một phím (vd. Option+Z). Bấm lại, hoặc Esc để huỷ.";
}

std::string moved_message(const Hotkey& hotkey, Action lost, Action took) {
    return hotkey.fmt() + " trước đây dùng cho \"" + std::string(action_name(lost)) +
           "\", nay đã chuyển sang \"" + std::string(action_name(took)) + "\".";
}

void step(SettingsApp& app, const shell::Frame& frame) {
    if (!app.capturing) return;
    // Another page or another application in front: the capture is simply dropped.
    if (app.page != Page::System || !frame.focused) {
        app.capturing.reset();
        return;
    }
    const Action action = *app.capturing;
    for (const auto& press : frame.keys) {
        // Escape with a modifier does not cancel; key_of has no entry for it, so the press is
        // skipped.
        if (press.key == GLFW_KEY_ESCAPE && !any(press.mods)) {
            app.capturing.reset();
            return;
        }
        if (auto key = key_of(press.key)) {
            Hotkey hotkey{.key = key,
                          .ctrl = press.mods.ctrl,
                          .shift = press.mods.shift,
                          .alt = press.mods.alt,
                          .win = press.mods.win};
            app.finish_capture(action, hotkey);
            return;
        }
    }
    // A combination of modifiers alone is everything held since the collection began, offered
    // in the first frame in which all of them are up again.
    Hotkey& pending = app.capture_pending;
    if (any(frame.held)) {
        // Joined over frames, so Control and Shift need not go down or come up together to count
        // as Control+Shift.
        pending.ctrl |= frame.held.ctrl;
        pending.shift |= frame.held.shift;
        pending.alt |= frame.held.alt;
        pending.win |= frame.held.win;
    } else if (any(pending.modifiers())) {
        const Hotkey offered = pending;
        // Cleared before the offer: a refused combination keeps the capture open, and the next
        // attempt must not inherit its modifiers.
        pending = Hotkey{};
        app.finish_capture(action, offered);
    }
}

}  // namespace capture

void SettingsApp::finish_capture(lurvin_prefs::hotkey::Action action,
                                 const lurvin_prefs::hotkey::Hotkey& hotkey) {
    if (!hotkey.is_valid()) {
        capture_message = capture::invalid_message(hotkey);
        return;
    }
    capturing.reset();
    // assign hands back the action that held this hotkey before, if there was one, which the
    // message then names.
    if (auto lost = settings.hotkeys.assign(action, hotkey))
        capture_message = capture::moved_message(hotkey, *lost, action);
    else
        capture_message.reset();
}

}  // namespace lurvin_settings
