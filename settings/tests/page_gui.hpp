#pragma once
// One page of the settings window drawn alone in a headless window, with a quiet outside
// world and a scripted pointer.
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "imgui_fixture.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/shell.hpp"
#include "quiet_world.hpp"

struct PageGui : ::testing::Test {
    HeadlessGui gui;
    lurvin_settings::SettingsApp app;
    std::function<void(lurvin_settings::SettingsApp&)> body;

    static lurvin_settings::World quiet_world() { return fixture::quiet_world(); }

    explicit PageGui(lurvin_settings::World world = quiet_world())
        : app(lurvin_settings::Page::Overview, std::nullopt, std::nullopt, std::move(world)) {
        ImGui::GetIO().DisplaySize = ImVec2(940, 2000);
    }

    void frame() { gui.frame([&] { body(app); }); }

    // The centres of the interactive items met walking down the line x.
    std::vector<float> controls_along(float x, float y0, float y1, float step = 2) {
        std::vector<float> centres;
        ImGuiID current = 0;
        float start = 0;
        for (float y = y0; y <= y1; y += step) {
            gui.pointer(x, y, false);
            frame();
            const ImGuiID hovered = ImGui::GetCurrentContext()->HoveredId;
            if (hovered != current) {
                if (current != 0) centres.push_back((start + y - step) / 2);
                current = hovered;
                start = y;
            }
        }
        return centres;
    }

    // The first point on the line x where the item `id` is hovered.
    std::optional<float> find(ImGuiID id, float x, float y0, float y1, float step = 3) {
        for (float y = y0; y <= y1; y += step) {
            gui.pointer(x, y, false);
            frame();
            if (ImGui::GetCurrentContext()->HoveredId == id) return y;
        }
        return std::nullopt;
    }

    // The identifier a button of this text gets in the test window, inside `scope` when given.
    ImGuiID button_id(const char* text, std::optional<int> scope = std::nullopt) {
        ImGuiID id = 0;
        gui.frame([&] {
            if (scope) ImGui::PushID(*scope);
            id = ImGui::GetID(text);
            if (scope) ImGui::PopID();
        });
        return id;
    }

    // A key pressed and released, as the platform backend reports it.
    void press(ImGuiKey_ key, bool ctrl = false) {
        ImGuiIO& io = ImGui::GetIO();
        const int code = 256 + key;
        io.KeyMap[key] = code;
        io.KeyCtrl = ctrl;
        io.KeysDown[code] = true;
        frame();
        io.KeysDown[code] = false;
        io.KeyCtrl = false;
        frame();
    }
    // Characters typed, each through the callback the window's key presses reach.
    void type(const char* text) {
        for (char32_t c : lurvin_core::text::from_utf8(text)) lurvin_settings::shell::on_char(nullptr, c);
        frame();
    }

    void click(float x, float y) {
        gui.pointer(x, y, false);
        frame();
        gui.pointer(x, y, true);
        frame();
        gui.pointer(x, y, false);
        frame();
    }
    // Two clicks on one spot in consecutive frames.
    void double_click(float x, float y) {
        click(x, y);
        gui.pointer(x, y, true);
        frame();
        gui.pointer(x, y, false);
        frame();
    }
};

