#pragma once
// The settings window's pages and its whole state, `SettingsApp`, with the frame that the
// window shell calls once per frame.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "lurvin_core/charset.hpp"
#include "lurvin_prefs/engine.hpp"
#include "lurvin_prefs/hotkey.hpp"
#include "lurvin_prefs/settings.hpp"
#include "lurvin_settings/feedback.hpp"
#include "lurvin_settings/shell.hpp"
#include "lurvin_settings/updater.hpp"

namespace lurvin_settings {

inline constexpr std::string_view VERSION = "0.8.0";

// Sidebar order, top to bottom.
enum class Page : std::uint8_t {
    Overview, Method, Rules, Macros, Apps, Convert, System, Update, Feedback, About, Legal,
};

struct PageInfo {
    Page page;
    std::string_view slug;  // the value of --page
    std::string_view label; // sidebar entry and page title
    std::string_view icon;
    std::string_view subtitle;
};

inline constexpr std::array<PageInfo, 11> PAGES = {{
    {Page::Overview, "overview", "Tổng quan", "\U0001F3E0", "Trạng thái bộ gõ và các thiết lập hay dùng."},
    {Page::Method, "method", "Kiểu gõ", "\u2328", "Chọn cách gõ dấu và xem bảng phím."},
    {Page::Rules, "rules", "Dấu & chính tả", "\u270F", "Cách đặt dấu và kiểm tra chính tả khi gõ."},
    {Page::Macros, "macros", "Gõ tắt", "\u26A1", "Gõ từ viết tắt để ra cụm từ đầy đủ."},
    {Page::Apps, "apps", "Ứng dụng", "\U0001F5D6", "Chế độ Việt/Anh, bảng mã và cách gửi chữ riêng cho từng ứng dụng."},
    {Page::Convert, "convert", "Bảng mã", "\U0001F501", "Bảng mã của chữ gõ ra, và chuyển văn bản giữa các bảng mã."},
    {Page::System, "system", "Hệ thống", "\u2699", "Khởi động, phím tắt và dữ liệu cài đặt."},
    {Page::Update, "update", "Cập nhật", "\u27F3", "Nhận bản mới của Lurvin từ GitHub."},
    {Page::Feedback, "feedback", "Góp ý", "\u2709", "Báo lỗi, góp ý gửi thẳng tới tác giả."},
    {Page::About, "about", "Giới thiệu", "\u2139", "Thông tin về Lurvin."},
    {Page::Legal, "legal", "Pháp lý", "\u00A7", "Điều khoản, quyền riêng tư, bản quyền và giấy phép."},
}};

const PageInfo& info(Page page);
// The page a --page value names ("charset" is the charset page too); exact, case-sensitive.
std::optional<Page> page_from_slug(std::string_view slug);

// What the window reaches outside itself, one function each, so that tests can hand in fakes.
struct World {
    std::function<std::optional<lurvin_prefs::settings::Settings>()> reload;
    std::function<std::error_code(const lurvin_prefs::settings::Settings&)> save;
    std::function<lurvin_prefs::engine::Status()> engine_status;
    std::function<bool()> autostart_enabled;
    std::function<bool(bool)> set_autostart;
    std::function<std::vector<std::string>()> process_names;
    // Starts a program without waiting for it; 0 or the errno of the failure.
    std::function<int(const std::string&, const std::vector<std::string>&)> spawn;
    std::function<std::optional<std::filesystem::path>()> engine_exe;
    std::function<std::optional<std::string>(const char*)> env;

    static World system();
};

using StatusLine = std::optional<std::pair<bool, std::string>>;  // a status line: ok flag, text

struct SettingsApp {
    std::optional<double> restore_armed_at;
    std::optional<std::uint64_t> doc;
    std::optional<double> last_scan;
    std::optional<double> saved_at;
    std::optional<double> last_refresh;
    std::optional<updater::Receiver> update_rx;
    lurvin_prefs::settings::Settings settings;
    std::string playground_input;
    std::string macro_key, macro_phrase, macro_search, macro_paste;
    StatusLine macro_status, macro_io_status;
    std::string convert_input;
    bool convert_copied = false;
    lurvin_core::charset::Charset convert_from = lurvin_core::charset::Charset::Vni;
    lurvin_core::charset::Charset convert_to = lurvin_core::charset::Charset::Unicode;
    feedback::Form feedback_form;
    std::string app_input;
    // The applications list's rows in the order shown, and whether the pointer was on the list.
    std::vector<std::size_t> app_rows;
    bool pointer_on_app_rows = false;
    std::vector<std::string> other_imes;
    std::optional<std::string> notice;
    std::optional<std::string> capture_message;
    updater::UpdateState update_state;
    lurvin_prefs::hotkey::Hotkey capture_pending;
    bool autostart = false;
    lurvin_prefs::engine::Status engine_running = lurvin_prefs::engine::Status::Unknown;
    std::optional<lurvin_prefs::hotkey::Action> capturing;
    Page page = Page::Overview;

    World world;

    // Probes in this order: the settings file (defaults when it gives none), start at login,
    // the input method's lock. A release found at start is shown as available.
    SettingsApp(Page start, std::optional<std::uint64_t> doc_number,
                std::optional<updater::Release> found, World world = World::system());

    // One frame: the window's upkeep, the drawing, the save.
    void update(const shell::Frame& frame, shell::Commands& commands);
    // Starts the input method; a failure becomes the notice.
    void launch_engine();
    // Ends a hotkey capture with the combination pressed: a valid one is assigned (taken from
    // any other action holding it), an invalid one leaves a message and the capture running.
    void finish_capture(lurvin_prefs::hotkey::Action action,
                        const lurvin_prefs::hotkey::Hotkey& hotkey);
    // Starts a release check on a thread of its own; its answer arrives in a later frame.
    void check_update();
};

}  // namespace lurvin_settings
