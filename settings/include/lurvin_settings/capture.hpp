#pragma once
// Binding a hotkey by pressing it in the window: what a pressed key is to the capture, the
// step that reads each frame's keys and modifiers, and the capture's messages. The capture is
// ended by SettingsApp::finish_capture.
#include <optional>
#include <string>
#include <string_view>

#include "lurvin_prefs/hotkey.hpp"
#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/shell.hpp"

namespace lurvin_settings::capture {

using lurvin_prefs::hotkey::Action;
using lurvin_prefs::hotkey::Hotkey;
using lurvin_prefs::hotkey::HotkeyKey;

// The hotkey key of a pressed key (GLFW key code): Space, 0-9, A-Z, F1-F12; none otherwise.
std::optional<HotkeyKey> key_of(int glfw_key);

// The action's name, the title of its row on the system page.
std::string_view action_name(Action action);

// The message for a combination that cannot be a hotkey; the capture goes on.
std::string invalid_message(const Hotkey& hotkey);
// The message for a combination taken away from another action.
std::string moved_message(const Hotkey& hotkey, Action lost, Action took);

// One frame of a running capture: dropped silently off the system page or without the
// keyboard focus; else the first usable key press ends it, or, without one, the modifiers
// held are collected and offered once none is held any more.
void step(SettingsApp& app, const shell::Frame& frame);

}  // namespace lurvin_settings::capture
