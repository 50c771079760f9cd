#pragma once
// A multi-line text field bound to a std::string, with a hint shown while it is empty: the
// toolkit's own multi-line field offers no hint.
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "lurvin_settings/theme.hpp"

namespace lurvin_settings::text_box {

inline int grow(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        text->resize(static_cast<std::size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

// `rows` visible lines, the full width, size 14, inner margins 10 and 8. True when the text
// changed in this frame.
inline bool draw(const char* id, std::string& text, const char* hint, int rows) {
    ImGui::PushFont(theme::font(theme::Family::Proportional, 14));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
    const float height = ImGui::GetTextLineHeight() * static_cast<float>(rows) + 16;
    const bool changed = ImGui::InputTextEx(
        id, hint, text.data(), static_cast<int>(text.capacity()) + 1, ImVec2(-FLT_MIN, height),
        static_cast<ImGuiInputTextFlags>(ImGuiInputTextFlags_Multiline) |
            ImGuiInputTextFlags_CallbackResize,
        grow, &text);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return changed;
}

}  // namespace lurvin_settings::text_box
