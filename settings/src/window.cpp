// One frame of the settings window: upkeep, theme, sidebar, the page, the save.
#include <imgui.h>
#include <imgui_internal.h>

#include <optional>
#include <utility>

#include "lurvin_core/text.hpp"

#include "lurvin_settings/capture.hpp"
#include "lurvin_settings/frame.hpp"
#include "lurvin_settings/legal.hpp"
#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings {

namespace {

namespace w = widgets;
using theme::Family;
using theme::Palette;

// Used twice: as the sidebar's width and as the left offset of the central panel. Sharing the
// constant keeps the two windows side by side without a gap or an overlap.
constexpr float SIDEBAR_WIDTH = 214;
// NoDecoration hides the scroll bar but leaves the mouse wheel working, so a sidebar too short for
// its content can still be scrolled.
constexpr ImGuiWindowFlags PANEL = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings |
                                   ImGuiWindowFlags_NoBringToFrontOnFocus;

// Packed colour for draw lists. It keeps the palette's alpha, unlike vec.
ImU32 col(Palette p) {
    const auto c = theme::colour(p);
    return IM_COL32(c.r, c.g, c.b, c.a);
}

// Alpha is fixed at 1 whatever the palette holds, so the panels drawn with it have opaque
// backgrounds.
ImVec4 vec(Palette p) {
    const auto c = theme::colour(p);
    return ImVec4(c.r / 255.f, c.g / 255.f, c.b / 255.f, 1.f);
}

// Paints straight into the draw list: the layout cursor does not move and no item is added, so the
// caller must reserve the space itself. The end pointer is passed because a string_view need not
// end in a null character.
void text_at(ImDrawList* dl, ImVec2 pos, std::string_view text, Family family, float size,
             ImU32 colour) {
    dl->AddText(theme::font(family, size), size, pos, colour, text.data(), text.data() + text.size());
}

// Measures without wrapping, since the wrap width is 0. Pass the same family and size as to
// text_at, or text centred by this result will sit off centre.
ImVec2 text_size(std::string_view text, Family family, float size) {
    return theme::font(family, size)->CalcTextSizeA(size, FLT_MAX, 0, text.data(),
                                                     text.data() + text.size());
}

// Lays out, handles and paints one navigation row by hand. The click is handled before the current
// page is compared below, so a row lights up in the frame it is clicked.
void nav_row(SettingsApp& app, const PageInfo& entry) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 p0 = window->DC.CursorPos;
    const float width = ImGui::GetContentRegionAvail().x;
    const ImRect rect(p0, ImVec2(p0.x + width, p0.y + 31));
    // Space is taken before ItemAdd, which returns false for a row scrolled out of view. Such a
    // row still pushes the next ones down; it only loses its click handling.
    ImGui::ItemSize(rect.GetSize());
    // The slug is the row's identity, so two pages sharing one would clash as ImGui items.
    const ImGuiID id = ImGui::GetID(entry.slug.data(), entry.slug.data() + entry.slug.size());
    bool hovered = false, held = false;
    if (ImGui::ItemAdd(rect, id) && ImGui::ButtonBehavior(rect, id, &hovered, &held))
        app.page = entry.page;
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const bool current = app.page == entry.page;
    if (current) {
        dl->AddRectFilled(rect.Min, rect.Max, col(Palette::surface), 9);
        // The accent bar spans 7 to 24 of the row's 31 pixels, which leaves 7 above and 7 below.
        dl->AddRectFilled(ImVec2(rect.Min.x, rect.Min.y + 7), ImVec2(rect.Min.x + 3, rect.Min.y + 24),
                          col(Palette::accent), 2);
    } else if (hovered) {
        dl->AddRectFilled(rect.Min, rect.Max, col(Palette::hover), 9);
    }
    const ImU32 ink = col(current ? Palette::accent : Palette::text);
    const std::string_view icon = w::drawable_icon(entry.icon);
    const float icon_h = text_size(icon, Family::Proportional, 15).y;
    // Centred on the row: with the row's middle 15.5 below its top and an icon 15 high, the icon
    // starts 8 below the top.
    text_at(dl, ImVec2(rect.Min.x + 14, rect.GetCenter().y - icon_h / 2), icon,
            Family::Proportional, 15, ink);
    // The current label is bold, and it is measured in the family it is drawn in because the two
    // fonts may differ in height.
    const Family family = current ? Family::Bold : Family::Proportional;
    const float label_h = text_size(entry.label, family, 13.5f).y;
    text_at(dl, ImVec2(rect.Min.x + 40, rect.GetCenter().y - label_h / 2), entry.label, family,
            13.5f, ink);
}

// Stands at the bottom of the panel, the first line lowest, as long as it fits below the
// navigation; otherwise it follows the navigation and the sidebar scrolls, so that it never
// covers a row.
void footer(const SettingsApp& app, double now) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const float x = window->WorkRect.Min.x;
    const float width = window->WorkRect.GetWidth();
    const float navigation_end = window->DC.CursorPos.y;
    const std::string version = "Phiên bản " + std::string(VERSION);
    const float version_height = text_size(version, Family::Proportional, 11.5f).y;
    const auto lines = frame::footer(app, now);
    constexpr float GAP = 4 + 6;  // the spacing between rows and the space below each line
    // This sum must match the steps of the drawing loop below, or the block will not end at the
    // panel's bottom. With a version text 12 high and two lines of 15 it is 6 + 12 + 2 × (10 + 15)
    // = 68.
    float height = 6 + version_height;
    for (const auto& line : lines) height += GAP + w::status_height(line.text, width);
    // In an unscrolled sidebar whose work area ends at 700, a footer 60 high starts at 640 if the
    // navigation ends at 400. If the navigation ends at 650, the footer starts there instead and
    // runs past the bottom.
    const bool fits = window->WorkRect.Max.y - height >= navigation_end + window->Scroll.y;
    float y = fits ? window->WorkRect.Max.y - height : navigation_end;
    // Walked backwards, so the first line is drawn last, just above the version.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        w::status_dot(line->colour, line->text);
        y += w::status_height(line->text, width) + GAP;
    }
    text_at(window->DrawList, ImVec2(x, y), version, Family::Proportional, 11.5f, col(Palette::muted));
    // The version was only painted, so the layout does not know of it. Moving the cursor past it
    // and adding an empty item extends the content height, which lets the sidebar scroll down to
    // the end.
    ImGui::SetCursorScreenPos(ImVec2(x, y + version_height + 6));
    ImGui::Dummy(ImVec2(0, 0));
}

void sidebar(SettingsApp& app, double now) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->WorkPos);
    ImGui::SetNextWindowSize(ImVec2(SIDEBAR_WIDTH, viewport->WorkSize.y));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(Palette::sidebar));
    // Its own margins, not those of the tooltips and pop-ups opened from inside it.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 18));
    ImGui::Begin("##sidebar", nullptr, PANEL);
    // Begin has already taken the padding for this window, so it can be popped before any content
    // is drawn.
    ImGui::PopStyleVar();
    w::row(
        [] {
            w::space(6);
            w::logo(34);
            w::column(
                [] {
                    w::space(1);
                    w::title("Lurvin", 17);
                    w::label("Bộ gõ tiếng Việt", Family::Proportional, 12,
                             theme::colour(Palette::muted));
                },
                0);
        },
        -1, false, 34);
    w::space(22);
    for (const auto& entry : PAGES) nav_row(app, entry);
    // Must follow the rows: it reads the cursor they leave behind as the end of the navigation.
    footer(app, now);
    ImGui::End();
    ImGui::PopStyleColor();
}

void central(SettingsApp& app) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const ImVec2 pos(viewport->WorkPos.x + SIDEBAR_WIDTH, viewport->WorkPos.y);
    const ImVec2 size(viewport->WorkSize.x - SIDEBAR_WIDTH, viewport->WorkSize.y);
    ImGui::SetNextWindowPos(pos);
    ImGui::SetNextWindowSize(size);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, vec(Palette::panel));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::Begin("##central", nullptr, PANEL);
    ImGui::PopStyleVar();
    ImGui::SetCursorPos(ImVec2(32, 24));
    // The margins are 32 on both sides, 24 above and 12 below. A viewport 940 wide gives 940 - 214
    // - 64 = 662. The lower bound of 1 matters because ImGui reads a zero or negative child size
    // as a share of the remaining space.
    const ImVec2 inner(std::max(1.f, size.x - 64), std::max(1.f, size.y - 36));
    // Another page starts at its top, not at the place the last one was scrolled to.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The page last shown is kept in this window's own storage. Nothing is stored before the first
    // frame, so -1 comes back and the first page is treated as a change too.
    const ImGuiID shown = ImGui::GetID("##shown-page");
    if (storage->GetInt(shown, -1) != static_cast<int>(app.page)) {
        storage->SetInt(shown, static_cast<int>(app.page));
        // Applies to the next window begun, so nothing may open a window between this call and
        // BeginChild.
        ImGui::SetNextWindowScroll(ImVec2(0, 0));
    }
    if (ImGui::BeginChild("##page", inner, false, ImGuiWindowFlags_NoSavedSettings)) {
        pages::page(app);
    }
    // ImGui wants EndChild whatever BeginChild returned, hence its place outside the condition.
    ImGui::EndChild();
    ImGui::End();
    ImGui::PopStyleColor();
}

// The user's own texts: names and phrases of the settings, when they change, and what the
// fields hold, every frame; so that the atlas holds every character they draw.
void user_glyphs(const SettingsApp& app) {
    static const void* seen_table = nullptr;
    // A full copy, compared by value, so a rule renamed in place is noticed as well as one added
    // or removed.
    static decltype(lurvin_prefs::settings::Settings::rules) seen_rules;
    const auto& macros = app.settings.config.macros;
    if (macros.pairs().data() != seen_table || app.settings.rules != seen_rules) {
        seen_table = macros.pairs().data();
        seen_rules = app.settings.rules;
        for (const auto& pair : macros.pairs()) {
            theme::want_glyphs(lurvin_core::text::to_utf8(pair.key));
            theme::want_glyphs(lurvin_core::text::to_utf8(pair.text));
        }
        for (const auto& rule : app.settings.rules) theme::want_glyphs(rule.name);
    }
    // Texts from outside the program that the pages show: the settings folder (in the home
    // folder's name) and release notes.
    static bool seen_path = false;
    // The flag is set even when there is no path, so the path is asked for once per run.
    if (!std::exchange(seen_path, true))
        if (const auto file = lurvin_prefs::settings::Settings::path()) theme::want_glyphs(file->string());
    static std::string seen_notes;
    if (app.update_state.release.body != seen_notes) {
        seen_notes = app.update_state.release.body;
        theme::want_glyphs(seen_notes);
    }
    // The licence texts, once, when their page is first shown rather than at every start.
    static bool seen_legal = false;
    // The page is tested first on purpose: were the exchange on the left, the first frame on
    // another page would set the flag and the texts would not be requested later.
    if (app.page == Page::Legal && !std::exchange(seen_legal, true))
        for (const auto& document : legal::LEGAL_DOCUMENTS) theme::want_glyphs(document.text);
    // Messages that carry a system's or a server's words.
    for (const std::optional<std::string>* message : {&app.notice, &app.capture_message})
        if (*message) theme::want_glyphs(**message);
    for (const StatusLine* status : {&app.macro_status, &app.macro_io_status})
        if (*status) theme::want_glyphs((*status)->second);
    theme::want_glyphs(app.update_state.message);
    theme::want_glyphs(app.feedback_form.state.message);
    theme::want_glyphs(app.feedback_form.app);
    // Addresses, because an initializer list of strings would copy all these texts in every frame.
    for (const std::string* field :
         {&app.macro_key, &app.macro_phrase, &app.macro_search, &app.macro_paste, &app.convert_input,
          &app.playground_input, &app.app_input, &app.feedback_form.title, &app.feedback_form.body,
          &app.feedback_form.name, &app.feedback_form.contact})
        theme::want_glyphs(*field);
}

}  // namespace

// The order matters. Drain and capture may change what is shown, so they precede the glyph
// requests, and those precede the drawing. Capture and the pages stand between upkeep and finish,
// so that a setting they change is saved in the same frame.
void SettingsApp::update(const shell::Frame& input, shell::Commands& commands) {
    frame::screenshot(world.env("LURVIN_SCREENSHOT"), input, commands);
    const double now = input.now;
    updater::drain(update_rx, update_state);
    const frame::Snapshot before = frame::upkeep(*this, now, input.pointer_pressed);
    capture::step(*this, input);

    user_glyphs(*this);
    const bool dark = theme::is_dark(settings.appearance, input.system_dark);
    // Before any drawing, because col and vec look their colours up while the panels are painted.
    theme::use_variant(dark);

    // The sidebar goes first: a click there changes app.page, and central then draws the new page
    // in this same frame.
    sidebar(*this, now);
    central(*this);

    frame::finish(*this, before, now);
    commands.repaint_after = frame::REPAINT_AFTER;
    // Asked after the panels are drawn, so an animation started in this frame is followed by
    // another frame at once.
    if (w::animating()) commands.repaint_now = true;
}

}  // namespace lurvin_settings
