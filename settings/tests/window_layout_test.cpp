// The whole window at its minimum size, 820 × 600: every page's text stays inside the page
// area, so nothing runs past its card (the toolkit would clip it at the edge of the area and
// hide its end).
#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include "app_window.hpp"

using namespace lurvin_settings;

namespace {

struct SmallWindow : AppWindow {
    SmallWindow() { ImGui::GetIO().DisplaySize = ImVec2(820, 600); }

    // The rightmost point drawn on the page beyond the area's right edge, and where.
    std::optional<std::pair<float, float>> overflow() {
        const ImGuiWindow* page = nullptr;
        for (ImGuiWindow* window : GImGui->Windows)
            if (std::string_view(window->Name).find("##page") != std::string_view::npos) page = window;
        if (!page) return std::pair<float, float>{-1, -1};
        const float right = page->WorkRect.Max.x + 1.5f;  // outlines and their smoothing fringe
        std::optional<std::pair<float, float>> worst;
        for (const ImDrawVert& v : page->DrawList->VtxBuffer)
            if (v.pos.x > right && (!worst || v.pos.x > worst->first)) worst = {{v.pos.x, v.pos.y}};
        return worst;
    }
};

}  // namespace

TEST_F(SmallWindow, NoPageRunsPastItsArea) {
    app.notice = "Không lưu được cài đặt: lỗi thử với một thông báo dài để xem nó có xuống dòng "
                 "đúng chỗ trong khung của nó hay không";
    app.convert_copied = true;
    app.convert_input = "Vieät Nam";
    app.macro_io_status = {{false,
                            "Không đọc được tệp go-tat.txt (Invalid or incomplete multibyte or wide "
                            "character). Tệp phải lưu dạng UTF-8 (Notepad: Save As, Encoding: UTF-8)."}};
    for (const auto& entry : PAGES) {
        app.page = entry.page;
        frame();
        frame();
        const auto past = overflow();
        EXPECT_FALSE(past) << entry.slug << " draws at x " << past->first << ", y " << past->second;
    }
}
