/*
 * Draws the pages of the settings window afresh in every frame and writes what the user changes
 * straight into the SettingsApp passed in. page() puts up the heading and a pending notice, then
 * hands over to the function that draws the page chosen in app.page. The samples in overview() and
 * playground() come from sim(), which types keys into an engine of its own, so they follow the
 * current settings without changing them. Banner buttons set a local flag inside the drawing
 * callback, and the flag is acted on once the banner is drawn.
 */
#include "lurvin_settings/pages.hpp"

#include <imgui.h>

#include <algorithm>

#include "lurvin_core/engine.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_settings/apps.hpp"
#include "lurvin_settings/convert.hpp"
#include "lurvin_settings/legal.hpp"
#include "lurvin_settings/shortcuts.hpp"
#include "lurvin_settings/text_box.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::pages {

namespace w = widgets;
using lurvin_core::config::Config;
using lurvin_core::config::Method;
using lurvin_core::config::ToneStyle;
using lurvin_prefs::engine::Status;
using theme::Family;
using theme::Palette;

// Builds a new engine for each call, so nothing typed earlier carries over into the result. The
// charset is forced to Unicode in the copy because the output is turned into UTF-8 for display,
// whatever charset the user has chosen. With Telex, "tieengs vieetj" comes out as "tiếng việt".
std::string sim(const Config& config, std::string_view keys) {
    Config copy = config;
    copy.charset = lurvin_core::charset::Charset::Unicode;
    lurvin_core::engine::Engine engine(copy);
    return lurvin_core::text::to_utf8(
        lurvin_core::engine::simulate(engine, lurvin_core::text::from_utf8(keys)));
}

// The action is drawn in a right-hand cell of action_width. It must run before this function
// returns, since callers read the flag it sets on the very next line.
void banner(std::string_view message, const std::function<void()>& action, float action_width) {
    w::FrameStyle style;
    style.margin_x = 18;
    style.margin_y = 14;
    style.fill = theme::colour(Palette::warning_soft);
    style.stroke = theme::straight(theme::scaled(theme::colour(Palette::warning), 0.35f));
    w::frame(style, [&] {
        w::split_row(
            action_width,
            [&] { w::label(message, Family::Proportional, 13, theme::colour(Palette::text)); },
            action);
    });
}

void page(SettingsApp& app) {
    w::limit_width(820, [&] {
        const PageInfo& shown = info(app.page);
        w::label(shown.label, Family::Bold, theme::HEADING, theme::colour(Palette::text));
        w::label(shown.subtitle, Family::Proportional, theme::BODY, theme::colour(Palette::muted));
        w::space(14);
        if (app.notice) {
            // The click is only noted inside the callback. The notice is dropped after banner()
            // returns, because the message is a view of the string that app.notice owns.
            bool close = false;
            banner(*app.notice, [&] { close = w::secondary_button("Đóng").clicked; });
            if (close) app.notice.reset();
            w::space(12);
        }
        switch (app.page) {
        case Page::Overview: overview(app); break;
        case Page::Method: method(app); break;
        case Page::Rules: rules(app); break;
        case Page::Macros: shortcuts::page(app); break;
        case Page::Apps: apps::page(app); break;
        case Page::Convert: convert::page(app); break;
        case Page::System: system(app); break;
        case Page::Update: updates(app); break;
        case Page::Feedback: feedback::page(app); break;
        case Page::About: about(app); break;
        case Page::Legal: legal::page(app); break;
        }
    });
}

namespace {

// Whether a separator is due is judged by the text built so far, so no names give an empty string
// and {"A", "B"} gives "A, B".
std::string join(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        if (!out.empty()) out += ", ";
        out += name;
    }
    return out;
}

void status_card(SettingsApp& app) {
    // Read once before drawing: the toggle at the end of the card can change app.settings.enabled,
    // and the colours and the label of this frame must still agree.
    const bool on = app.settings.enabled;
    w::FrameStyle style;
    style.margin_x = 24;
    style.margin_y = 20;
    style.radius = 16;
    style.fill = theme::colour(on ? Palette::accent_soft : Palette::surface);
    style.stroke = on ? theme::straight(theme::scaled(theme::colour(Palette::accent), 0.25f))
                      : theme::colour(Palette::border);
    w::frame(style, [&] {
        w::split_row(
            110,
            [&] {
                w::label("ĐANG GÕ", Family::Bold, 11.5f, theme::colour(Palette::muted));
                if (on)
                    w::label("Tiếng Việt", Family::Bold, 26, theme::colour(Palette::accent));
                else
                    w::label("Tiếng Anh", Family::Bold, 26, theme::colour(Palette::text));
                w::space(4);
                w::row(
                    [&] {
                        // Without a toggle hotkey the whole first half, including "hoặc", is left
                        // out and the sentence starts with the menu.
                        if (const auto& hotkey = app.settings.hotkeys.toggle) {
                            w::muted("Chuyển nhanh bằng");
                            // Puts a plus between keycaps but not before the first, as in Control
                            // + Shift.
                            bool first = true;
                            for (const auto& part :
                                 hotkey->named_parts({"Control", "Option", "Shift", "Command"})) {
                                if (!first) w::muted("+");
                                w::keycap(part);
                                first = false;
                            }
                            w::muted("hoặc");
                        }
                        w::muted("chọn trong menu của biểu tượng V/E trên thanh menu.");
                    },
                    6, true);
            },
            [&] { w::toggle(app.settings.enabled, 1.3f); });
    });
}

}  // namespace

void overview(SettingsApp& app) {
    if (app.engine_running == Status::NotRunning) {
        bool start = false;
        banner("Bộ gõ chưa chạy. Cài đặt vẫn được lưu, nhưng chỉ có tác dụng khi bộ gõ chạy.",
               [&] { start = w::primary_button("Khởi động bộ gõ").clicked; });
        if (start) app.launch_engine();
        w::space(14);
    }
    // Needs both the user's wish to be warned and a rival that was found. The button clears only
    // the wish, so the list of other input methods stays as it is.
    if (app.settings.warn_other_ime && !app.other_imes.empty()) {
        bool never = false;
        banner("Đang có bộ gõ tiếng Việt khác chạy: " + join(app.other_imes) +
                   ". Hai bộ gõ cùng thêm dấu thì chữ bị lặp dấu; hãy thoát bộ gõ kia hoặc "
                   "chuyển nó sang tiếng Anh.",
               [&] { never = w::secondary_button("Không nhắc lại").clicked; });
        if (never) app.settings.warn_other_ime = false;
        w::space(14);
    }
    status_card(app);

    w::section("Thiết lập nhanh");
    // The examples show the state at the start of the frame; a click shows in the next one.
    const Config copy = app.settings.config;
    const bool vni = copy.method == Method::Vni;
    w::columns(
        [&] {
            w::card([&] {
                w::title("Kiểu gõ", 15);
                w::muted("Cách gõ dấu thanh và dấu chữ.");
                w::space(10);
                w::segmented(app.settings.config.method, {{Method::Telex, "Telex"},
                                                          {Method::SimpleTelex, "Simple Telex"},
                                                          {Method::Vni, "VNI"}});
                w::space(10);
                // Both spellings type the same phrase: VNI writes the circumflex as 6 and the
                // tones as 1 and 5, Telex writes ee, s and j. Simple Telex shares the Telex keys
                // here.
                const char* keys = vni ? "tie6ng1 vie6t5" : "tieengs vieetj";
                w::example(keys, sim(copy, keys));
            });
        },
        [&] {
            w::card([&] {
                w::title("Kiểu đặt dấu", 15);
                w::muted("Vị trí dấu trong các vần oa, oe, uy.");
                w::space(10);
                w::segmented(app.settings.config.tone_style,
                             {{ToneStyle::Traditional, "Kiểu cũ"}, {ToneStyle::Modern, "Kiểu mới"}});
                w::space(10);
                // These syllables are the ones on which the two styles differ: the first gives
                // "hòa" in the traditional style and "hoà" in the modern one.
                w::label(sim(copy, vni ? "hoa2 khoe3 thuy3" : "hoaf khoer thuyr"), Family::Bold,
                         16, theme::colour(Palette::accent));
            });
        });

    w::section("Gõ thử");
    w::card([&] { playground(app); });
}

// Also drawn by the shortcuts page. The typed text lives in app.playground_input, so both places
// show the same text.
void playground(SettingsApp& app) {
    w::title("Gõ thử theo cài đặt hiện tại", 15);
    w::muted("Nhập chuỗi phím như khi gõ. Kết quả được tính bằng chính lõi của Lurvin.");
    w::space(10);
    const bool vni = app.settings.config.method == Method::Vni;
    // The font and the padding apply to the input field alone. Each push needs its pop below, or
    // the widgets that follow would inherit them.
    ImGui::PushFont(theme::font(Family::Proportional, 14));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(12, 10));
    // A tiny negative width is ImGui's way to stretch an item to the right edge.
    ImGui::SetNextItemWidth(-FLT_MIN);
    text_box::line("##playground", app.playground_input,
                   vni ? "ví dụ: ngu7o7i2 Vie6t5 Nam" : "ví dụ: nguwowif Vieetj Nam");
    ImGui::PopStyleVar();
    ImGui::PopFont();
    w::space(8);
    // Worked out after the field is drawn, so a key typed in this frame already counts in the
    // result.
    const std::string result = sim(app.settings.config, app.playground_input);
    w::FrameStyle box;
    box.margin_x = 14;
    box.margin_y = 12;
    box.radius = 10;
    box.fill = theme::colour(Palette::panel);
    box.stroke_width = 0;
    w::frame(box, [&] {
        if (!result.empty())
            w::label(result, Family::Bold, 18, theme::colour(Palette::text));
        else
            w::label("Kết quả hiện ở đây", Family::Proportional, 15, theme::colour(Palette::muted));
    });
    if (app.engine_running == Status::Running && app.settings.enabled) {
        w::space(4);
        w::muted(std::string("Bộ gõ đang bật nên chữ gõ vào ô trên đã được thêm dấu sẵn; muốn xem "
                             "phím gốc thì chọn Tiếng Anh ở biểu tượng Lurvin trên ") +
                 "thanh menu" + ".");
    }
}


}  // namespace lurvin_settings::pages
