// The system page: start at login and the input method, appearance, compatibility, hotkeys,
// the settings file and restoring the defaults.
#include "lurvin_settings/page_system.hpp"

#include <imgui.h>

#include <cfloat>
#include <system_error>

#include "lurvin_core/text.hpp"
#include "lurvin_prefs/process.hpp"
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::pages {

namespace w = widgets;
using lurvin_prefs::engine::Status;
using lurvin_prefs::hotkey::Action;
using lurvin_prefs::hotkey::Hotkey;
using lurvin_prefs::settings::Appearance;
using lurvin_prefs::settings::Settings;
using theme::Family;
using theme::Palette;

// Draws the system page and carries out its actions. The functions that work out texts, commands
// or new settings take their input as arguments, the time included, and stand apart from those
// that draw. system() lays out the cards, and its switches edit the app state in place. Recording
// a hotkey and confirming a restore both last longer than a frame, so their progress is kept in
// the app object: start_capture() sets up the one, restore_click() moves the other along.
std::optional<EngineRow> engine_row(Status status) {
    switch (status) {
    case Status::Running: return EngineRow{true, "Đang chạy trên thanh menu."};
    case Status::NotRunning:
        return EngineRow{false, "Chưa chạy. Cài đặt chỉ có tác dụng khi bộ gõ chạy."};
    // No row at all for an unknown status: start_card() then leaves out the divider, the text and
    // the start button.
    case Status::Unknown: break;
    }
    return std::nullopt;
}

std::string other_ime_description(const std::vector<std::string>& names) {
    std::string found;
    for (const auto& name : names) {
        // The separator goes before each name but the first: two names A and B give "A, B", and
        // the sentence adds the full stop. An empty list gets a sentence of its own.
        if (!found.empty()) found += ", ";
        found += name;
    }
    return "Hai bộ gõ cùng thêm dấu thì chữ bị lặp dấu. Bộ gõ báo lúc khởi động. " +
           (names.empty() ? std::string("Hiện không thấy bộ gõ nào khác.")
                          : "Đang chạy: " + found + ".");
}

std::string settings_file_text(const std::optional<std::filesystem::path>& file) {
    if (!file) return "Không xác định";
    // The path is decoded and encoded again, so the label receives text written by to_utf8 and not
    // the raw bytes of the file name.
    return lurvin_core::text::to_utf8(lurvin_core::text::from_utf8(file->string()));
}

// An empty list means that no hotkey is set, and hotkeys() shows it as such. Otherwise the parts
// are in reading order, and the caller draws them from the end.
std::vector<std::string> key_caps(const std::optional<Hotkey>& hotkey) {
    if (!hotkey) return {};
    return hotkey->named_parts({"Control", "Option", "Shift", "Command"});
}

// The three fields change together, or keys and a message left from an earlier capture would show
// up in the new one. There is a single capturing slot, so starting on one row ends a capture on
// another.
void start_capture(SettingsApp& app, Action action) {
    app.capturing = action;
    app.capture_pending = Hotkey{};
    app.capture_message.reset();
}

// Nothing has to clear the stamp when the time is up; the comparison simply turns false. Armed at
// 10.0, it holds while now is below 10.0 + RESTORE_WINDOW, and no longer at exactly that time. The
// stamp and now must come from the same clock.
bool restore_armed(const SettingsApp& app, double now) {
    return app.restore_armed_at && now - *app.restore_armed_at < RESTORE_WINDOW;
}

std::string_view restore_label(const SettingsApp& app, double now) {
    return restore_armed(app, now) ? "Bấm lần nữa để khôi phục" : "Khôi phục";
}

// The first click only arms the button and a second one within the window restores. A click that
// comes too late counts as a first click again and sets a new stamp.
void restore_click(SettingsApp& app, double now) {
    if (!restore_armed(app, now)) {
        app.restore_armed_at = now;
        return;
    }
    // Disarmed as part of the restore, so another restore takes two clicks again.
    app.restore_armed_at.reset();
    app.settings = restored(app.settings);
}

// Starts from the defaults and carries over only what is listed here, so a field added to Settings
// is reset unless it is added to this list too. Of the config only the macros survive: the method,
// the tone style and the typing options all go back.
Settings restored(const Settings& current) {
    Settings fresh;
    fresh.enabled = current.enabled;
    fresh.rules = current.rules;
    fresh.install_id = current.install_id;
    fresh.config.macros = current.config.macros;
    return fresh;
}

// Creates the folder, parents included, so that there is something to open even before a settings
// file exists. A failure is ignored and the folder returned all the same; only a missing file path
// gives nothing.
std::optional<std::filesystem::path> prepare_folder(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::nullopt;
    std::filesystem::path folder = file->parent_path();
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

Command open_folder_command(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(folder, error);
    // Keeps the argument absolute when the working directory cannot be read: "a/b" becomes "/a/b",
    // and a folder that is already absolute replaces the slash and stays as it is. Beginning with
    // a slash, it cannot be taken for an option by the open command.
    if (error) absolute = std::filesystem::path("/") / folder;
    return {"/usr/bin/open", {absolute.string()}};
}

void open_folder(const std::filesystem::path& folder) {
    // The result of the start is dropped, so a failure leaves no trace on the page.
    const Command command = open_folder_command(folder);
    (void)lurvin_prefs::process::spawn_detached(command.program, command.args);
}

namespace {

// A status line standing in the right part of a settings row.
void status_at_right(Palette colour, std::string_view text) {
    // The right part fills from the right, so the width has to be known before drawing. The text
    // is measured on one line, then the dot and the gap are added: with a spacing of 8 and a text
    // 60 wide, 10 + 8 + 60 makes 78.
    const float width =
        theme::font(Family::Proportional, 12.5f)
            ->CalcTextSizeA(12.5f, FLT_MAX, 0, text.data(), text.data() + text.size())
            .x;
    w::place(10 + ImGui::GetStyle().ItemSpacing.x + width, 28);
    w::status_dot(colour, text);
}

// A status line whose text wraps within the card: a capture message is longer than a line.
void wrapping_status(Palette colour, std::string_view text) {
    w::row([&] {
        w::place(10, 18);
        const ImVec2 cell = ImGui::GetCursorScreenPos();
        const auto c = theme::colour(colour);
        // Drawing straight to the draw list takes no room in the layout, hence the cell placed
        // before it. The centre is the middle of that 10 by 18 cell, and a radius of 4.5 leaves
        // half a unit on either side.
        ImGui::GetWindowDrawList()->AddCircleFilled(ImVec2(cell.x + 5, cell.y + 9), 4.5f,
                                                    IM_COL32(c.r, c.g, c.b, c.a), 16);
        w::column([&] { w::label(text, Family::Proportional, 12.5f, theme::colour(Palette::text)); });
    }, -1, false, 18);
}

void start_card(SettingsApp& app) {
    bool launch = false;
    w::card([&] {
        // Kept in the app object and not in its settings, so restoring the defaults leaves it
        // alone.
        w::toggle_row("Khởi động cùng macOS", "Tự chạy bộ gõ khi bạn đăng nhập.", app.autostart);
        if (const auto engine = engine_row(app.engine_running)) {
            w::divider();
            w::split_row(
                220, [&] { w::setting_row("Bộ gõ", engine->description); },
                [&] {
                    if (engine->running)
                        status_at_right(Palette::success, "Đang chạy");
                    else
                        launch = w::primary_button("Khởi động").clicked;
                });
        }
    });
    // Run after the card is complete, as the button only sets the flag.
    if (launch) app.launch_engine();
}

}  // namespace

void hotkeys(SettingsApp& app, const HotkeyRow& row) {
    // The rows have buttons with the same labels, and the action as ID keeps them apart. The
    // returns further down leave only the inner lambda, so PopID is reached in every case.
    ImGui::PushID(static_cast<int>(row.action));
    w::split_row(
        340, [&] { w::setting_row(row.title, row.description); },
        [&] {
            // The right part fills from its right edge, so the caps go in key first.
            if (app.capturing == row.action) {
                if (w::secondary_button("Huỷ").clicked) app.capturing.reset();
                w::label("Bấm tổ hợp phím...", Family::Bold, 13.5f, theme::colour(Palette::accent));
                return;
            }
            auto& slot = app.settings.hotkeys.slot(row.action);
            // Taken before the buttons: when the hotkey is cleared below, this frame still draws
            // the old caps and the next one shows the empty slot.
            const std::vector<std::string> caps = key_caps(slot);
            if (slot && w::secondary_button("Xoá").clicked)
                (void)app.settings.hotkeys.assign(row.action, std::nullopt);
            if (w::secondary_button("Gán").clicked) start_capture(app, row.action);
            w::space(6);
            if (caps.empty()) {
                w::muted("Chưa gán");
                return;
            }
            // Walks backwards because each piece lands to the left of the one before: Control,
            // Shift, Z are drawn as Z, +, Shift, +, Control and read in the right order.
            for (auto cap = caps.rbegin(); cap != caps.rend(); ++cap) {
                if (cap != caps.rbegin())
                    w::label("+", Family::Proportional, theme::BODY, theme::colour(Palette::muted));
                w::keycap(*cap);
            }
        });
    ImGui::PopID();
}

void system(SettingsApp& app) {
    // Read once, so that the label of the restore button and its click are judged by the same
    // time.
    const double now = ImGui::GetTime();
    start_card(app);

    w::section("Giao diện");
    w::card([&] {
        w::split_row(
            290,
            [&] {
                w::setting_row("Sáng hoặc tối", "Cho cửa sổ cài đặt. \"Theo hệ thống\" đổi theo "
                                                 "chế độ sáng/tối của macOS.");
            },
            [&] {
                w::segmented(app.settings.appearance, {{Appearance::System, "Theo hệ thống"},
                                                       {Appearance::Light, "Sáng"},
                                                       {Appearance::Dark, "Tối"}});
            });
    });

    w::section("Tương thích");
    w::card([&] {
        w::toggle_row("Tạm ngừng khi dùng bàn phím chữ khác",
                      "Khi chọn bộ gõ tiếng Nhật, Trung, Hàn, bàn phím Nga... (hoặc bộ gõ tiếng "
                      "Việt có sẵn của macOS), Lurvin để phím đi qua nguyên vẹn.",
                      app.settings.pause_non_latin);
        w::divider();
        w::toggle_row("Báo khi có bộ gõ tiếng Việt khác", other_ime_description(app.other_imes),
                      app.settings.warn_other_ime);
    });

    w::section("Phím tắt");
    w::card([&] {
        for (const auto& row : HOTKEY_ROWS) {
            // Compares addresses to find the first row, which works only while the loop variable
            // is a reference; a copy would never match and would get a divider too.
            if (&row != &HOTKEY_ROWS.front()) w::divider();
            hotkeys(app, row);
        }
        w::space(6);
        // One message serves all the rows, so it stands below the list.
        if (app.capture_message) wrapping_status(Palette::warning, *app.capture_message);
        w::muted("Tổ hợp chỉ gồm phím bổ trợ (vd. Control+Shift) chạy khi thả phím. Tổ hợp có "
                 "phím chữ, số hoặc F1–F12 (vd. Option+Z) chạy ngay khi bấm.");
    });

    w::section("Dữ liệu");
    w::card([&] {
        const auto file = Settings::path();
        w::split_row(
            220, [&] { w::setting_row("Tệp cài đặt", settings_file_text(file)); },
            [&] {
                if (w::secondary_button("Mở thư mục").clicked)
                    if (const auto folder = prepare_folder(file)) open_folder(*folder);
            });
        w::divider();
        w::split_row(
            220,
            [&] {
                w::setting_row("Khôi phục mặc định",
                               "Đưa mọi tuỳ chọn về như lúc mới cài. Giữ trạng thái bật/tắt, bảng "
                               "gõ tắt và danh sách ứng dụng.");
            },
            [&] {
                if (w::secondary_button(restore_label(app, now)).clicked) restore_click(app, now);
            });
    });
}

}  // namespace lurvin_settings::pages
