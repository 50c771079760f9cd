/*
 * Opens the window with GLFW, sets up OpenGL and ImGui in it, and runs the frame loop until the
 * window is closed. The GLFW callbacks only note what happened in KEYS and INPUT; each pass of the
 * loop moves that into a Frame, lets the caller's frame function draw, and then carries out the
 * Commands it filled in. Between frames the loop sleeps unless input or a command asks for another
 * one at once, and wake() can cut the sleep short. Callbacks must be installed in the order run()
 * uses, since ImGui chains to those set before it.
 */
#include "lurvin_settings/shell.hpp"

#include <imgui.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <GL/gl.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

#include "lurvin_settings/text_box.hpp"
#include "lurvin_settings/theme.hpp"

namespace lurvin_settings::shell {

namespace {

// True from the end of the setup until the teardown starts. It is atomic so that wake() can read
// it from a thread other than the one in run().
std::atomic<bool> RUNNING{false};
// GLFW gives the reason for a failure through its error callback and not through return values, so
// run() picks it up from here.
std::string LAST_ERROR;
std::vector<KeyPress> KEYS;  // presses since the last frame; GUI thread only
bool INPUT = false;          // any input event since the last frame; GUI thread only

void on_error(int, const char* description) { LAST_ERROR = description ? description : ""; }

// The fields are filled by position: control, shift, alt, super. The held modifiers in run() are
// listed in the same order.
lurvin_prefs::hotkey::Modifiers modifiers(int mods) {
    return {(mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_SHIFT) != 0,
            (mods & GLFW_MOD_ALT) != 0, (mods & GLFW_MOD_SUPER) != 0};
}

// Installed before ImGui's own callbacks, which then pass every key on to it.
void on_key(GLFWwindow*, int key, int, int action, int mods) {
    // A release counts as input and so gets a frame, but only presses and repeats are queued.
    INPUT = true;
    if (action == GLFW_PRESS || action == GLFW_REPEAT) KEYS.push_back({key, modifiers(mods)});
}

// ImGui shows the effect of an event one frame late (a click is seen on release, hover
// follows the pointer), so every event is followed by a frame of its own at once.
void on_cursor(GLFWwindow*, double, double) { INPUT = true; }
void on_button(GLFWwindow*, int, int, int) { INPUT = true; }
void on_scroll(GLFWwindow*, double, double) { INPUT = true; }
void on_focus(GLFWwindow*, int) { INPUT = true; }
void on_enter(GLFWwindow*, int) { INPUT = true; }
void on_size(GLFWwindow*, int, int) { INPUT = true; }

// OpenGL delivers the bottom row first while an Image starts at the top, so the rows are copied in
// reverse. With a height of 3, row 0 of the image is taken from row 2 of the buffer.
Image read_framebuffer(GLFWwindow* window) {
    Image image;
    glfwGetFramebufferSize(window, &image.width, &image.height);
    const std::size_t row = static_cast<std::size_t>(image.width) * 4;
    std::vector<std::uint8_t> bottom_up(row * image.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, image.width, image.height, GL_RGBA, GL_UNSIGNED_BYTE, bottom_up.data());
    image.rgba.resize(bottom_up.size());
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.rgba[y * row], &bottom_up[(image.height - 1 - y) * row], row);
    return image;
}

}  // namespace

// Installed after ImGui's backend and so takes the place of its character callback: typed
// characters go to text_box instead of ImGui's own queue.
void on_char(GLFWwindow*, unsigned int c) {
    INPUT = true;
    text_box::type(static_cast<char32_t>(c));
}

// A screenshot asks for another frame because the picture taken at the end of one frame is handed
// over in the Frame of the next.
bool draw_at_once(bool input, const Commands& last) {
    return input || last.repaint_now || last.screenshot;
}

// The empty event ends the wait in run(), which then draws one frame. Outside the loop's lifetime
// there is nothing to wake and no event is posted.
void wake() {
    if (RUNNING.load()) glfwPostEmptyEvent();
}

// Returns the error text if GLFW or the window cannot start, and nothing after an ordinary close.
// create() is called once the GL context, ImGui and the density are in place, so it may rely on
// them.
std::optional<std::string> run(const WindowOptions& options, const std::function<FrameFn()>& create) {
    glfwSetErrorCallback(on_error);
    if (!glfwInit()) return LAST_ERROR.empty() ? "GLFW could not start" : LAST_ERROR;
#ifdef __APPLE__
    const char* glsl = "#version 150";
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 2);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GL_TRUE);
#else
    const char* glsl = "#version 130";
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 3);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 0);
#endif
    GLFWwindow* window = glfwCreateWindow(static_cast<int>(std::lround(options.width)),
                                          static_cast<int>(std::lround(options.height)),
                                          options.title.c_str(), nullptr, nullptr);
    if (!window) {
        std::string error = LAST_ERROR.empty() ? "the window could not be created" : LAST_ERROR;
        glfwTerminate();
        return error;
    }
    glfwSetWindowSizeLimits(window, static_cast<int>(options.min_width),
                            static_cast<int>(options.min_height), GLFW_DONT_CARE, GLFW_DONT_CARE);
    if (options.icon_rgba) {
        GLFWimage icon{options.icon_size, options.icon_size,
                       const_cast<unsigned char*>(options.icon_rgba)};
        glfwSetWindowIcon(window, 1, &icon);
    }
    glfwMakeContextCurrent(window);
    // Makes the buffer swap wait for the display, so a run of frames drawn at once does not
    // outpace the screen.
    glfwSwapInterval(1);
    glfwSetKeyCallback(window, on_key);
    glfwSetCursorPosCallback(window, on_cursor);
    glfwSetMouseButtonCallback(window, on_button);
    glfwSetScrollCallback(window, on_scroll);
    glfwSetWindowFocusCallback(window, on_focus);
    glfwSetCursorEnterCallback(window, on_enter);
    glfwSetFramebufferSizeCallback(window, on_size);

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;  // the window persists nothing of its own
    ImGui::GetIO().LogFilename = nullptr;
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init(glsl);
    // Has to follow the ImGui backend's setup, which would otherwise put its own character
    // callback over this one.
    glfwSetCharCallback(window, on_char);
    text_box::install();
    RUNNING = true;

    int framebuffer_width = 0, window_width = 0, ignored = 0;
    glfwGetFramebufferSize(window, &framebuffer_width, &ignored);
    glfwGetWindowSize(window, &window_width, &ignored);
    // The density is framebuffer pixels per window unit, so 1640 pixels for a width of 820 give 2.
    // A window reporting no width counts as 1.
    theme::set_density(window_width > 0 ? static_cast<float>(framebuffer_width) / window_width : 1.f);
    FrameFn frame = create();
    std::uint64_t frames_done = 0;
    std::optional<Image> picture;
    Commands last;
    // Lets the first pass poll instead of wait, so the window is painted without delay.
    last.repaint_now = true;
    bool input = false;
    while (!glfwWindowShouldClose(window)) {
        // With nothing pending the loop sleeps until an event or for the time the last frame asked
        // for, half a second if it named none.
        if (draw_at_once(input, last))
            glfwPollEvents();
        else
            glfwWaitEventsTimeout(last.repaint_after.value_or(0.5));
        // Takes the flag raised by the events just handled. This pass shows them, and the value
        // kept here makes the next pass draw at once as well.
        input = std::exchange(INPUT, false);

        ImGui_ImplOpenGL3_NewFrame();  // makes the font texture in the first frame
        // From then on the texture holds the atlas; its pixels in memory are only a copy.
        ImGui::GetIO().Fonts->ClearTexData();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        const ImGuiIO& io = ImGui::GetIO();
        // From here to the end of the pass this name hides the bool declared outside the loop.
        Frame input;
        input.now = ImGui::GetTime();
        input.frames_done = frames_done;
        for (bool clicked : io.MouseClicked) input.pointer_pressed |= clicked;
        input.focused = glfwGetWindowAttrib(window, GLFW_FOCUSED) != 0;
        input.held = {io.KeyCtrl, io.KeyShift, io.KeyAlt, io.KeySuper};
        // The new Frame's list is empty, so the swap hands over the presses and empties KEYS; a
        // press therefore reaches one frame only.
        input.keys.swap(KEYS);
        KEYS.clear();
        input.screenshot = std::move(picture);
        picture.reset();

        Commands commands;
        frame(input, commands);

        ImGui::Render();
        int width = 0, height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        // A window moved to a screen of another density gets glyphs for it.
        theme::set_density(ImGui::GetIO().DisplayFramebufferScale.y);
        // Comes after the draw data has been rendered, since that data still refers to the old
        // font texture.
        if (theme::update_fonts()) {
            ImGui_ImplOpenGL3_DestroyFontsTexture();
            ImGui_ImplOpenGL3_CreateFontsTexture();
            ImGui::GetIO().Fonts->ClearTexData();
            INPUT = true;  // the new glyphs show in the next frame
        }
        // Must be read before the swap, after which the contents of the back buffer are undefined.
        if (commands.screenshot) picture = read_framebuffer(window);
        glfwSwapBuffers(window);
        ++frames_done;
        if (commands.close) glfwSetWindowShouldClose(window, GLFW_TRUE);
        last = commands;
    }

    // Cleared first so that later calls of wake() post nothing. The backends are then shut down
    // while the ImGui context and the window's GL context they use still exist.
    RUNNING = false;
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return std::nullopt;
}

}  // namespace lurvin_settings::shell
