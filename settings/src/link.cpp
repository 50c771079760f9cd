/*
 * Draws clickable text and opens web addresses with the system's own opener. hyperlink only
 * reports the click, and the caller passes the address to open, so drawing itself starts no
 * program.
 */
#include "lurvin_settings/link.hpp"

#include <imgui.h>

#include <algorithm>
#include <cfloat>

#include "lurvin_settings/theme.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::link {

// Does nothing when the World has no spawn function.
void open(const World& world, const std::string& url) {
    // By its full path: on another system a different `open` may come first in PATH.
    if (world.spawn) world.spawn("/usr/bin/open", {url});
}

bool hyperlink(std::string_view text, std::string_view url, float size) {
    ImFont* font = theme::font(theme::Family::Proportional, size);
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
    widgets::place(extent.x, extent.y);
    // Read before the button is added, because the button moves the cursor and the text has to be
    // painted over it.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The text is the ID, so two links with the same text need different ID scopes around them.
    ImGui::PushID(text.data(), text.data() + text.size());
    // InvisibleButton does not accept a zero size, which empty text would give.
    const bool clicked = ImGui::InvisibleButton("##link", ImVec2(std::max(extent.x, 1.f), std::max(extent.y, 1.f)));
    const bool hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    const theme::Rgba c = theme::colour(theme::Palette::accent);
    const ImU32 colour = IM_COL32(c.r, c.g, c.b, static_cast<int>(c.a * ImGui::GetStyle().Alpha));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddText(font, size, at, colour, text.data(), text.data() + text.size());
    if (hovered) {
        draw->AddLine(ImVec2(at.x, at.y + extent.y), ImVec2(at.x + extent.x, at.y + extent.y), colour, 1);
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        widgets::tooltip(url);
    }
    return clicked;
}

}  // namespace lurvin_settings::link
