#pragma once
// The whole settings window in a headless GUI, with its outside world as plain values: the
// settings file, the input method's lock, the programs started and the environment. Frames
// run 0.1 s apart; the pointer is scripted.
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "imgui_fixture.hpp"
#include "lurvin_settings/lib.hpp"

struct AppWindow : ::testing::Test {
    HeadlessGui gui;
    std::optional<lurvin_prefs::settings::Settings> file = lurvin_prefs::settings::Settings{};
    int saves = 0;
    lurvin_prefs::engine::Status engine = lurvin_prefs::engine::Status::NotRunning;
    std::optional<std::filesystem::path> engine_exe;
    std::vector<std::string> started;            // programs spawned
    std::optional<std::string> screenshot_path;  // LURVIN_SCREENSHOT
    double now = 0;
    lurvin_settings::SettingsApp app{lurvin_settings::Page::Overview, std::nullopt, std::nullopt,
                                     world()};

    explicit AppWindow(lurvin_settings::Page page = lurvin_settings::Page::Overview) {
        ImGui::GetIO().DisplaySize = ImVec2(940, 1200);  // no scroll bar
        app.page = page;
    }

    lurvin_settings::World world() {
        lurvin_settings::World w;
        w.reload = [this] { return file; };
        w.save = [this](const lurvin_prefs::settings::Settings& s) {
            ++saves;
            file = s;
            return std::error_code();
        };
        w.engine_status = [this] { return engine; };
        w.autostart_enabled = [] { return false; };
        w.set_autostart = [](bool) { return true; };
        w.process_names = [] { return std::vector<std::string>{}; };
        w.spawn = [this](const std::string& program, const std::vector<std::string>&) {
            started.push_back(program);
            return 0;
        };
        w.engine_exe = [this] { return engine_exe; };
        w.env = [this](const char* name) {
            return std::string(name) == "LURVIN_SCREENSHOT" ? screenshot_path : std::nullopt;
        };
        return w;
    }

    lurvin_settings::shell::Commands frame(bool pressed = false) {
        lurvin_settings::shell::Commands commands;
        gui.bare([&] {
            lurvin_settings::shell::Frame input;
            input.now = now;
            input.pointer_pressed = pressed;
            app.update(input, commands);
        });
        now += 0.1;
        return commands;
    }

    // The centres of the interactive items met walking down the line x, top to bottom.
    std::vector<float> controls_along(float x, float y0, float y1) {
        std::vector<float> centres;
        ImGuiID current = 0;
        float start = 0;
        for (float y = y0; y <= y1; y += 1) {
            gui.pointer(x, y, false);
            frame();
            const ImGuiID hovered = GImGui->HoveredId;
            if (hovered != current) {
                if (current != 0) centres.push_back((start + y - 1) / 2);
                current = hovered;
                start = y;
            }
        }
        return centres;
    }

    void click(float x, float y) {
        gui.pointer(x, y, false);
        frame();
        gui.pointer(x, y, true);
        frame(true);
        gui.pointer(x, y, false);
        frame();
    }
    // Two clicks on one spot in consecutive frames.
    void double_click(float x, float y) {
        click(x, y);
        gui.pointer(x, y, true);
        frame(true);
        gui.pointer(x, y, false);
        frame();
    }
    // Frames past the double-click interval (ImGui's clock moves 1/60 s a frame).
    void wait_out_double_click() {
        for (int i = 0; i < 20; ++i) frame();
    }

    // Walking left along the line y from x, a point on the second control met: a switch left of
    // its row's "Xoá".
    float switch_left_of(float x, float y) {
        ImGuiID first = 0;
        for (; x > 0; x -= 2) {
            gui.pointer(x, y, false);
            frame();
            const ImGuiID hovered = GImGui->HoveredId;
            if (!first) first = hovered;
            else if (hovered && hovered != first) return x - 6;
        }
        return -1;
    }

    // The window drawn in the last frame whose name starts so (tooltips and pop-ups).
    const ImGuiWindow* shown_window(std::string_view prefix) const {
        for (const ImGuiWindow* window : GImGui->Windows)
            if (window->Active && std::string_view(window->Name).starts_with(prefix)) return window;
        return nullptr;
    }
};
