#pragma once
// A Dear ImGui context without a window: frames are run in memory with a scripted pointer, so
// the widgets and the window's frame can be driven as a person would click them.
#include <imgui.h>

#include <functional>

#include "lurvin_settings/text_box.hpp"
#include "lurvin_settings/theme.hpp"

struct HeadlessGui {
    ImGuiContext* context;

    HeadlessGui() {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = ImVec2(940, 660);
        io.DeltaTime = 1.f / 60;
        lurvin_settings::theme::install();
        lurvin_settings::text_box::install();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~HeadlessGui() { ImGui::DestroyContext(context); }
    HeadlessGui(const HeadlessGui&) = delete;
    HeadlessGui& operator=(const HeadlessGui&) = delete;

    // One frame with `body` inside a full-size window, without margins as the window's page.
    void frame(const std::function<void()>& body) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::Begin("test", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::PopStyleVar();
        body();
        ImGui::End();
        ImGui::Render();
    }
    // A bare frame: the body makes its own windows.
    void bare(const std::function<void()>& body) {
        ImGui::NewFrame();
        body();
        ImGui::Render();
    }

    void pointer(float x, float y, bool down) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = ImVec2(x, y);
        io.MouseDown[0] = down;
    }
};
