#pragma once
// The native window around the frame loop: a GLFW window with an OpenGL 3 context and Dear
// ImGui. It hands every frame the input the settings window looks at, and takes back the
// window commands of that frame (close, screenshot, next repaint).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lurvin_prefs/hotkey.hpp"

struct GLFWwindow;

namespace lurvin_settings::shell {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // row by row from the top left
};

// One key press (a repeat while held counts), GLFW key code and the modifiers it carried.
struct KeyPress {
    int key = 0;
    lurvin_prefs::hotkey::Modifiers mods;
};

struct Frame {
    double now = 0;                  // input time in seconds; only moves forward
    std::uint64_t frames_done = 0;   // frames completed before this one
    bool pointer_pressed = false;    // any button pressed anywhere in the window
    bool focused = true;             // the window has the keyboard focus
    lurvin_prefs::hotkey::Modifiers held;
    std::vector<KeyPress> keys;
    std::optional<Image> screenshot; // the answer to last frame's request
    std::optional<bool> system_dark; // none when the system does not say
};

struct Commands {
    bool close = false;
    bool screenshot = false;
    bool repaint_now = false;
    std::optional<double> repaint_after;  // seconds
};

struct WindowOptions {
    std::string title;
    float width = 0, height = 0;
    float min_width = 0, min_height = 0;
    const std::uint8_t* icon_rgba = nullptr;  // icon_size × icon_size straight RGBA
    int icon_size = 0;
};

using FrameFn = std::function<void(const Frame&, Commands&)>;

// Opens the window, calls `create` once the window and ImGui exist, then the frame function
// once per frame until the window closes. The toolkit's error text when the window cannot be
// made.
std::optional<std::string> run(const WindowOptions& options, const std::function<FrameFn()>& create);

// Whether the next frame is drawn without waiting: after a frame that took input (its effect
// shows one frame late), or when the last frame asked for one; otherwise the loop sleeps until
// input or `repaint_after`.
bool draw_at_once(bool input, const Commands& last);

// Asks for a frame soon; any thread may call it.
void wake();

// The window's character callback, in place of ImGui's own: every typed character reaches the
// text fields, those ImGui cannot hold as their placeholders.
void on_char(GLFWwindow* window, unsigned int c);

}  // namespace lurvin_settings::shell
