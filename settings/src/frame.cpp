#include "lurvin_settings/frame.hpp"

#include <fstream>

#include "lurvin_prefs/ime.hpp"

namespace lurvin_settings::frame {

using lurvin_prefs::settings::Settings;

bool due(std::optional<double> last, double now, double every) {
    return !last || now - *last >= every;
}

bool adopt(Settings& live, const std::optional<Settings>& read) {
    if (!read || *read == live) return false;
    live = *read;
    return true;
}

Snapshot upkeep(SettingsApp& app, double now, bool pointer_pressed) {
    // The scan runs whatever the warning option says; the pages decide what to show.
    if (due(app.last_scan, now, SCAN_EVERY)) {
        app.other_imes = lurvin_prefs::ime::other_ime_names(app.world.process_names());
        app.last_scan = now;
    }
    if (due(app.last_refresh, now, REFRESH_EVERY)) {
        adopt(app.settings, app.world.reload());
        app.engine_running = app.world.engine_status();
        app.autostart = app.world.autostart_enabled();
        app.last_refresh = now;
    }
    // A click acts on the file's latest content, so a change the input method has just written
    // is taken in before the click's own edit is saved on top of it.
    if (pointer_pressed) adopt(app.settings, app.world.reload());
    return {app.settings, app.autostart};
}

void finish(SettingsApp& app, const Snapshot& before, double now) {
    if (app.settings != before.settings) {
        if (auto error = app.world.save(app.settings))
            app.notice = "Không lưu được cài đặt: " + error.message();
        else
            app.saved_at = now;
    }
    if (app.autostart != before.autostart && !app.world.set_autostart(app.autostart)) {
        app.autostart = before.autostart;
        app.notice = "Không đổi được chế độ khởi động cùng hệ thống.";
    }
}

std::string ppm(const shell::Image& image) {
    std::string out = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) +
                      "\n255\n";
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    out.reserve(out.size() + pixels * 3);
    for (std::size_t i = 0; i < pixels && i * 4 + 3 < image.rgba.size(); ++i)
        out.append(reinterpret_cast<const char*>(&image.rgba[i * 4]), 3);
    return out;
}

void screenshot(const std::optional<std::string>& path, const shell::Frame& frame,
                shell::Commands& commands) {
    if (!path) return;
    if (frame.screenshot) {
        // A picture that cannot be written is given up; the window closes all the same.
        std::ofstream(*path, std::ios::binary | std::ios::trunc) << ppm(*frame.screenshot);
        commands.close = true;
    } else if (frame.frames_done == SCREENSHOT_FRAME) {
        commands.screenshot = true;
    } else {
        commands.repaint_now = true;
    }
}

std::vector<FooterLine> footer(const SettingsApp& app, double now) {
    std::vector<FooterLine> lines;
    if (app.saved_at && now - *app.saved_at < SAVED_NOTE_FOR)
        lines.push_back({theme::Palette::success, "Đã lưu thay đổi"});
    if (app.update_state.kind == updater::UpdateState::Kind::Available) lines.push_back({theme::Palette::accent, "Có bản cập nhật mới"});
    switch (app.engine_running) {
    case lurvin_prefs::engine::Status::Running:
        lines.push_back({theme::Palette::success, "Bộ gõ đang chạy"});
        break;
    case lurvin_prefs::engine::Status::NotRunning:
        lines.push_back({theme::Palette::warning, "Bộ gõ chưa chạy"});
        break;
    case lurvin_prefs::engine::Status::Unknown:
        break;
    }
    return lines;
}

Launch launch_command(const std::filesystem::path& exe) {
    const auto folder = exe.parent_path();
    const auto contents = folder.parent_path();
    const auto bundle = contents.parent_path();
    const bool three_levels = exe.has_parent_path() && folder.has_parent_path() &&
                              contents.has_parent_path() && !bundle.filename().empty();
    // extension() gives nothing for a name that merely starts with a dot.
    if (three_levels && bundle.filename().extension() == ".app")
        return {"/usr/bin/open", {"-n", bundle.string()}};
    return {exe.string(), {}};
}

}  // namespace lurvin_settings::frame
