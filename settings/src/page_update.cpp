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

// Release notes are written by hand: no-break and ideographic spaces count as blanks too.
std::string trim_blanks(std::string_view s) {
    const std::u32string chars = lurvin_core::text::from_utf8(s);
    std::u32string_view t = chars;
    while (!t.empty() && lurvin_core::unicode::is_white_space(t.front())) t.remove_prefix(1);
    while (!t.empty() && lurvin_core::unicode::is_white_space(t.back())) t.remove_suffix(1);
    return lurvin_core::text::to_utf8(t);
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

void notes_box(const std::string& notes) {
    w::FrameStyle box;
    box.margin_x = box.margin_y = 14;
    box.radius = 10;
    box.fill = theme::colour(Palette::panel);
    box.stroke_width = 0;
    w::frame(box, [&] {
        const float width = w::available_width();
        const float height = theme::font(Family::Proportional, 12.5f)
                                 ->CalcTextSizeA(12.5f, FLT_MAX, width, notes.data(), notes.data() + notes.size())
                                 .y;
        ImGui::BeginChild("##notes", ImVec2(width, std::min(160.f, height + 2)), false);
        w::label(notes, Family::Proportional, 12.5f, theme::colour(Palette::text));
        ImGui::EndChild();
    });
}

void open_homepage(SettingsApp& app) { link::open(app.world, std::string(lurvin_prefs::update::HOMEPAGE)); }

}  // namespace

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
