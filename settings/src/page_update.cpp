// The update page: the running version, a release check by hand and its outcome, and the
// daily check's switch.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_prefs/update.hpp"
#include "lurvin_settings/info_pages.hpp"
#include "lurvin_settings/link.hpp"
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::pages {

namespace {

namespace w = widgets;
using theme::Family;
using theme::Palette;
using Kind = updater::UpdateState::Kind;

bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Release notes are written by hand: no-break and ideographic spaces count as blanks too. Only
// the ends are decoded, as the notes may be long and are trimmed every frame.
std::string trim_blanks(std::string_view s) {
    const auto white = [&](std::size_t at, std::size_t end) {
        const std::u32string c = lurvin_core::text::from_utf8(s.substr(at, end - at));
        return c.size() == 1 && lurvin_core::unicode::is_white_space(c[0]);
    };
    std::size_t begin = 0, end = s.size();
    while (begin < end) {
        std::size_t next = begin + 1;
        while (next < end && continues_character(s[next])) ++next;
        if (!white(begin, next)) break;
        begin = next;
    }
    while (end > begin) {
        std::size_t last = end - 1;
        while (last > begin && continues_character(s[last])) --last;
        if (!white(last, end)) break;
        end = last;
    }
    return std::string(s.substr(begin, end - begin));
}

void spinner() {
    const float side = 28;  // the interaction height
    w::place(side, side);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(side, side));
    const ImVec2 centre = at + ImVec2(side / 2, side / 2);
    const float radius = side / 2 - 6;
    const float start = static_cast<float>(ImGui::GetTime() * 6.0);
    const theme::Rgba c = theme::colour(Palette::accent);
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PathArcTo(centre, radius, start, start + 4.5f, 24);
    draw->PathStroke(IM_COL32(c.r, c.g, c.b, c.a), 0, 2.5f);
    w::keep_animating();
}

constexpr float NOTES_SIZE = 12.5f;
// A line of notes is at most this long, so that the lines in view never need more vertices than
// a draw list can index, even when they are made of characters that take no width.
constexpr std::size_t LINE_BYTES = 512;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The lines of one paragraph (no line break in it) wrapped at `width`, until there are
// `max_lines`.
void wrap_paragraph(std::string_view text, ImFont* font, float width, std::size_t max_lines,
                    std::vector<std::string_view>& lines) {
    if (text.empty()) {
        lines.push_back(text);
        return;
    }
    const float scale = NOTES_SIZE / font->FontSize;
    const auto inside_character = [&](std::size_t at) {
        return at < text.size() && continues_character(text[at]);
    };
    while (!text.empty() && lines.size() < max_lines) {
        // The scan goes no further than the longest line: over characters without width it
        // would otherwise run through the rest of the paragraph for every line.
        std::size_t bound = std::min(text.size(), LINE_BYTES);
        while (bound > 1 && inside_character(bound)) --bound;
        const char* end = font->CalcWordWrapPositionA(scale, text.data(), text.data() + bound, width);
        std::size_t n = static_cast<std::size_t>(end - text.data());
        while (n > 0 && inside_character(n)) --n;
        if (n == 0) {  // too narrow for one character: one on each line
            n = 1;
            while (inside_character(n)) ++n;
        }
        lines.push_back(text.substr(0, n));
        text.remove_prefix(n);
        // A wrapped line drops the blanks it was broken at.
        while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    }
}

// Notes of any length: only the lines in view are drawn, each one on its own, since a draw list
// holds at most 65,536 vertices and the toolkit lays out a wrapped text whole.
void notes_text(std::string_view notes, float width) {
    ImFont* font = theme::font(Family::Proportional, NOTES_SIZE);
    const std::vector<std::string_view>& lines = wrapped_notes(notes, width);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const ImRect view = ImGui::GetCurrentWindow()->ClipRect;
    const auto count = static_cast<std::ptrdiff_t>(lines.size());
    const auto first = std::clamp<std::ptrdiff_t>(
        static_cast<std::ptrdiff_t>(std::floor((view.Min.y - origin.y) / NOTES_SIZE)), 0, count);
    const auto last = std::clamp<std::ptrdiff_t>(
        static_cast<std::ptrdiff_t>(std::ceil((view.Max.y - origin.y) / NOTES_SIZE)), first, count);
    const theme::Rgba c = theme::colour(Palette::text);
    for (std::ptrdiff_t i = first; i < last; ++i) {
        const std::string_view line = lines[static_cast<std::size_t>(i)];
        ImGui::GetWindowDrawList()->AddText(font, NOTES_SIZE,
                                            origin + ImVec2(0, NOTES_SIZE * static_cast<float>(i)),
                                            IM_COL32(c.r, c.g, c.b, c.a), line.data(),
                                            line.data() + line.size());
    }
    ImGui::Dummy(ImVec2(width, NOTES_SIZE * static_cast<float>(count)));
}

void notes_box(const std::string& notes) {
    w::FrameStyle box;
    box.margin_x = box.margin_y = 14;
    box.radius = 10;
    box.fill = theme::colour(Palette::panel);
    box.stroke_width = 0;
    w::frame(box, [&] {
        constexpr float MAX_HEIGHT = 160;
        const float width = w::available_width();
        // Enough lines to tell whether the box is full: the rest are laid out inside it.
        const auto enough = static_cast<std::size_t>(MAX_HEIGHT / NOTES_SIZE) + 1;
        const auto lines = static_cast<float>(note_lines(notes, width, enough).size());
        const float height = NOTES_SIZE * lines;
        ImGui::BeginChild("##notes", ImVec2(width, std::min(MAX_HEIGHT, height + 2)), false);
        // Narrower than the box once the scroll bar is there.
        notes_text(notes, ImGui::GetContentRegionAvail().x);
        ImGui::EndChild();
    });
}

void open_homepage(SettingsApp& app) { link::open(app.world, std::string(lurvin_prefs::update::HOMEPAGE)); }

}  // namespace

std::vector<std::string_view> note_lines(std::string_view notes, float width,
                                         std::size_t max_lines) {
    ImFont* font = theme::font(Family::Proportional, NOTES_SIZE);
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; lines.size() < max_lines;) {
        const std::size_t end = std::min(notes.find('\n', start), notes.size());
        std::string_view paragraph = notes.substr(start, end - start);
        if (paragraph.ends_with('\r')) paragraph.remove_suffix(1);
        wrap_paragraph(paragraph, font, width, max_lines, lines);
        if (end == notes.size()) break;
        start = end + 1;
    }
    return lines;
}

namespace {

// The notes as last wrapped, on the GUI thread: long notes take longer to wrap than a frame may.
struct Wrapped {
    std::string notes;
    float width = 0;
    const ImFont* font = nullptr;
    int glyphs = 0;  // the font gains glyphs when the fonts are built again for a user's text
    std::vector<std::string_view> lines;  // into `notes`
};
Wrapped WRAPPED;

}  // namespace

const std::vector<std::string_view>& wrapped_notes(std::string_view notes, float width) {
    const ImFont* font = theme::font(Family::Proportional, NOTES_SIZE);
    Wrapped& last = WRAPPED;
    if (last.lines.empty() || last.notes != notes || last.width != width || last.font != font ||
        last.glyphs != font->Glyphs.Size) {
        last.notes = notes;
        last.width = width;
        last.font = font;
        last.glyphs = font->Glyphs.Size;
        last.lines = note_lines(last.notes, width);
    }
    return last.lines;
}

UpdateView update_view(const updater::UpdateState& state) {
    UpdateView view;
    switch (state.kind) {
    case Kind::Idle:
        view = {UpdateView::Line::Hint, "Bấm \"Kiểm tra cập nhật\" để xem có bản mới không.", "", true};
        break;
    case Kind::Checking: view = {UpdateView::Line::Spinner, "Đang kiểm tra...", "", false}; break;
    case Kind::UpToDate: view = {UpdateView::Line::UpToDate, "Bạn đang dùng bản mới nhất.", "", true}; break;
    case Kind::Available:
        view = {UpdateView::Line::Available, "Có bản mới: " + state.release.version,
                trim_blanks(state.release.body), true};
        break;
    case Kind::Failed: view = {UpdateView::Line::Failed, state.message, "", true}; break;
    }
    return view;
}

std::string download_description() {
    return std::string(lurvin_prefs::update::homepage_label()) + " · bản cập nhật được kiểm tra trên GitHub";
}

void update_status(SettingsApp& app) {
    const UpdateView view = update_view(app.update_state);
    switch (view.line) {
    case UpdateView::Line::Hint: w::muted(view.text); break;
    case UpdateView::Line::Spinner:
        w::row([&] {
            spinner();
            w::muted(view.text);
        });
        break;
    case UpdateView::Line::UpToDate: w::status_dot(Palette::success, view.text); break;
    case UpdateView::Line::Failed: w::status_dot(Palette::warning, view.text); break;
    case UpdateView::Line::Available: {
        w::label(view.text, Family::Bold, 15, theme::colour(Palette::accent));
        if (!view.notes.empty()) {
            w::space(4);
            notes_box(view.notes);
        }
        w::space(8);
        bool open = false;
        w::row([&] { open = w::primary_button("Mở trang tải về").clicked; });
        if (open) open_homepage(app);
        break;
    }
    }
}

void updates(SettingsApp& app) {
    w::card([&] {
        bool check = false;
        w::split_row(
            220,
            [&] {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 2));
                w::label("PHIÊN BẢN ĐANG DÙNG", Family::Bold, 11.5f, theme::colour(Palette::muted));
                w::label(VERSION, Family::Bold, 24, theme::colour(Palette::text));
                ImGui::PopStyleVar();
            },
            [&] {
                ImGui::BeginDisabled(!update_view(app.update_state).check_enabled);
                check = w::secondary_button("Kiểm tra cập nhật").clicked;
                ImGui::EndDisabled();
            });
        // Started before the lines below, so they already show the check.
        if (check && app.update_state.kind != Kind::Checking) app.check_update();
        w::space(12);
        w::divider();
        update_status(app);
    });

    w::section("Tuỳ chọn");
    w::card([&] {
        w::toggle_row("Tự kiểm tra cập nhật",
                      "Khi bộ gõ khởi động và mỗi ngày một lần. Chỉ báo khi có bản mới.",
                      app.settings.auto_update);
        w::divider();
        bool open = false;
        w::split_row(
            220, [&] { w::setting_row("Trang tải về", download_description()); },
            [&] {
                // The same label as the button of an available release: an ID of its own.
                ImGui::PushID("options");
                open = w::secondary_button("Mở trang tải về").clicked;
                ImGui::PopID();
            });
        if (open) open_homepage(app);
    });
}

std::string about_subtitle() { return "Bộ gõ tiếng Việt miễn phí, lõi viết bằng C++."; }

std::string version_line() { return "Phiên bản " + std::string(VERSION); }

}  // namespace lurvin_settings::pages
