/*
 * Draws the page that picks the charset used while typing and converts pasted text between
 * Vietnamese charsets. The input text, both conversion charsets and the copied flag live in
 * SettingsApp, and page computes the result from them again in each frame it draws. Editing the
 * input, picking another charset or swapping the two clears the copied flag, so the note beside
 * the button refers to the result on show.
 */
#include "lurvin_settings/convert.hpp"

#include <imgui.h>

#include <utility>

#include "lurvin_core/text.hpp"
#include "lurvin_settings/text_box.hpp"
#include "lurvin_settings/theme.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::convert {

namespace w = widgets;
namespace text = lurvin_core::text;
using lurvin_core::charset::decode_legacy;
using lurvin_core::charset::encode;
using theme::Family;
using theme::Palette;

// Legacy text arrives as UTF-8 whose characters stand for the old font's codes. It is decoded to
// Unicode first and encoded from there, so no pair of charsets needs its own table here: "Vieät"
// read as VNI and written as Unicode becomes "Việt".
std::string run(std::string_view input, Charset from, Charset to) {
    return text::to_utf8(encode(decode_legacy(text::from_utf8(input), from), to));
}

void swap(SettingsApp& app) {
    std::swap(app.convert_from, app.convert_to);
    app.convert_copied = false;
}

namespace {

// Returns what segmented reports; choices takes true as a new pick and drops the copied note.
bool all_forms(Charset& value) {
    return w::segmented(value, {{Charset::Unicode, "Unicode"},
                                {Charset::Composite, "Unicode tổ hợp"},
                                {Charset::Tcvn3, "TCVN3 (ABC)"},
                                {Charset::Vni, "VNI Windows"},
                                {Charset::Cp1258, "CP1258"}});
}

// Writes straight into the typing configuration. The conversion further down the page has its own
// two charsets and is not affected by this choice.
void typing_charset(SettingsApp& app) {
    w::segmented(app.settings.config.charset, {{Charset::Unicode, "Unicode"},
                                               {Charset::Tcvn3, "TCVN3 (ABC)"},
                                               {Charset::Vni, "VNI Windows"}});
    w::space(8);
    w::muted("Unicode dùng cho mọi ứng dụng ngày nay. TCVN3, VNI chỉ dùng khi văn bản hay bản vẽ "
             "đang dùng font cũ (.VnTime, VNI-Times...): chữ gõ ra hiện đúng với font đó, font "
             "khác sẽ thấy chữ lạ (\"ViÖt\", \"Vieät\"). TCVN3 không có chữ hoa có dấu thanh.");
    w::space(4);
    w::muted("Chỉ cần bảng mã cũ trong một ứng dụng (vd. AutoCAD)? Chọn riêng cho ứng dụng đó ở "
             "trang Ứng dụng, các ứng dụng khác vẫn gõ Unicode.");
}

void choices(SettingsApp& app) {
    w::title("Từ bảng mã", 14);
    w::space(4);
    if (all_forms(app.convert_from)) app.convert_copied = false;
    w::space(10);
    bool swapped = false;
    w::row([&] {
        w::title("Sang bảng mã", 14);
        w::space(8);
        swapped = w::secondary_button("Đổi chiều").clicked;
    });
    // Done once the row is complete. The "from" selector is already drawn and shows the old value
    // until the next frame, while the "to" selector below and the result already use the swapped
    // pair.
    if (swapped) swap(app);
    w::space(4);
    if (all_forms(app.convert_to)) app.convert_copied = false;
}

void result_card(SettingsApp& app, const std::string& result) {
    w::FrameStyle box;
    box.margin_x = 14;
    box.margin_y = 12;
    box.radius = 10;
    box.fill = theme::colour(Palette::panel);
    box.stroke_width = 0;
    w::frame(box, [&] {
        if (result.empty())
            w::label("Kết quả hiện ở đây", Family::Proportional, 14, theme::colour(Palette::muted));
        else
            w::label(result, Family::Proportional, 15, theme::colour(Palette::text));
    });
    w::space(8);
    w::row([&] {
        // Greys the button out while there is nothing to copy; Begin and End must stay paired
        // whatever the click does.
        ImGui::BeginDisabled(result.empty());
        const bool copy = w::primary_button("Sao chép kết quả").clicked;
        ImGui::EndDisabled();
        if (copy && !result.empty()) {
            ImGui::SetClipboardText(result.c_str());
            // Set before the test below, so the note shows up in the same frame as the click.
            app.convert_copied = true;
        }
        // Beside the button, wrapping in the width that is left there.
        if (app.convert_copied)
            w::column([] {
                w::muted("Đã sao chép. Dán vào văn bản rồi đổi sang font hợp với bảng mã đích.");
            });
    });
}

}  // namespace

void page(SettingsApp& app) {
    w::section("Bảng mã khi gõ");
    w::card([&] { typing_charset(app); });

    w::section("Chuyển mã văn bản");
    w::card([&] { choices(app); });

    w::section("Văn bản cần chuyển");
    w::card([&] {
        w::muted("Chọn đoạn văn trong Word hay trang web, sao chép rồi dán vào đây (Command+V).");
        w::space(6);
        if (text_box::draw("##convert-input", app.convert_input,
                           "vd. Vieät Nam (VNI) hoặc ViÖt Nam (TCVN3)", 5))
            app.convert_copied = false;
    });

    // After the field has taken this frame's typing; nothing is cached, the texts are short.
    const std::string result = run(app.convert_input, app.convert_from, app.convert_to);
    theme::want_glyphs(result);  // legacy bytes read as Latin characters the atlas may lack

    w::section("Kết quả");
    w::card([&] { result_card(app, result); });
    w::space(6);
    w::muted("Văn bản cũ hiện ra kiểu \"Vieät Nam\" là VNI, \"ViÖt Nam\" là TCVN3. Sau khi chuyển "
             "sang Unicode, đổi font sang font Unicode có sẵn trên macOS (Arial, Times New "
             "Roman...). TCVN3 không có chữ hoa có dấu thanh: các chữ đó thành chữ thường, dùng "
             "font .Vn...H để hiện chữ hoa.");
}

}  // namespace lurvin_settings::convert
