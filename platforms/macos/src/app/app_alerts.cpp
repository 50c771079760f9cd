// The program's modal alerts: the plain one, the Accessibility permission guide, the warning
// about other input methods, and the greeting once typing works.

#include <string>
#include <vector>

#include "lurvin_app/app/app.hpp"

namespace lurvin_app::app {
namespace {

constexpr const char* OPEN = "/usr/bin/open";
constexpr const char* ACCESSIBILITY_PANE =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility";

// One entry is one line of the guide. Neighbouring literals without a comma between them join into
// a single entry, so a stray comma would break a sentence in two.
constexpr const char* GUIDE_LINES[] = {
    "macOS chỉ cho bộ gõ đọc phím và gửi chữ có dấu khi được cấp quyền này. Lurvin không ghi "
    "lại hay gửi đi bất cứ thứ gì bạn gõ.",
    "",
    "1. Bấm \u201CMở Cài đặt Trợ năng\u201D bên dưới.",
    "2. Bật công tắc cạnh Lurvin. Không thấy Lurvin thì bấm dấu +, chọn Lurvin trong thư mục "
    "Ứng dụng.",
    "3. Biểu tượng trên thanh menu đổi thành V là gõ được, không cần mở lại Lurvin.",
    "",
    "Đã bật sẵn mà vẫn thấy thông báo này (thường gặp sau khi cập nhật Lurvin): chọn Lurvin "
    "trong danh sách, bấm dấu \u2212 để xoá rồi thêm lại.",
};

// The separator goes before each part except the first: "A" and "B" with ", " give "A, B", a
// single part gets none, and an empty list gives an empty string.
std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

}  // namespace

// Off the main thread this returns without showing the message. The program is activated first
// because, as an accessory, it is usually not the one in front.
void alert(platform::Platform& platform, const std::string& message, const std::string& informative) {
    if (!platform.is_main_thread()) return;
    platform.activate_ignoring_other_apps();
    (void)platform.alert_run({message, informative, {}});
}

// True means the user chose to open the settings, not that the pane did open, since the result of
// start_detached is dropped. Putting it off and a call off the main thread both give false.
bool grant_guide(platform::Platform& platform) {
    if (!platform.is_main_thread()) return false;
    platform.activate_ignoring_other_apps();
    std::string text;
    for (std::size_t i = 0; i < std::size(GUIDE_LINES); ++i) {
        if (i) text += '\n';
        text += GUIDE_LINES[i];
    }
    const auto answer = platform.alert_run({"Lurvin cần quyền Trợ năng để gõ tiếng Việt", text,
                                            {"Mở Cài đặt Trợ năng", "Để sau"}});
    if (answer != platform::alert_first_button) return false;
    (void)platform.ax_is_trusted(true);  // lets the system show its own prompt
    start_detached(platform, OPEN, {ACCESSIBILITY_PANE});
    return true;
}

// True means the user asked not to be reminded again. A call off the main thread gives false, so a
// warning that was not shown is not taken for that choice.
bool warn_other_ime(platform::Platform& platform, const std::vector<std::string>& names) {
    if (!platform.is_main_thread()) return false;
    platform.activate_ignoring_other_apps();
    const auto answer = platform.alert_run(
        {"Đang có bộ gõ tiếng Việt khác chạy: " + join(names, ", "),
         "Hai bộ gõ cùng thêm dấu thì chữ sẽ bị lặp dấu hoặc sai dấu. Hãy thoát bộ gõ kia, hoặc "
         "chuyển nó sang gõ tiếng Anh, khi dùng Lurvin.",
         {"Đã hiểu", "Không nhắc lại"}});
    return answer != platform::alert_first_button;
}

// True says that the child was started and tells nothing of how it ends. A separate thread waits
// for it, so the caller is not held up; that thread has its own copy of the process id but only a
// reference to platform, which must outlive the wait.
bool start_detached(platform::Platform& platform, const std::string& path,
                    const std::vector<std::string>& args) {
    const auto pid = platform.spawn(path, args);
    if (!pid) return false;
    // Should no thread be available, the child is left to end unreaped rather than block here.
    (void)platform.thread_spawn("", [&platform, child = *pid] { platform.child_wait(child); });
    return true;
}

std::string greeting_text(const Settings& settings) {
    std::string text = "Biểu tượng V trên thanh menu: đang gõ tiếng Việt; E: tiếng Anh.";
    // The sentence about switching appears only when the Toggle action has a hotkey; otherwise the
    // greeting explains just the two menu bar letters.
    if (const auto& hotkey = settings.hotkeys.slot(lurvin_prefs::hotkey::Action::Toggle)) {
        text += " Bấm " + hotkey->fmt() + " để chuyển qua lại.";
    }
    return text;
}

}  // namespace lurvin_app::app
