/*
 * Builds the status bar menu and keeps it in step with the settings. The build step creates the
 * items, submenus and decoded pictures and returns the handles in a StatusMenu; each update then
 * works on those same handles and creates nothing new. What the button shows is worked out first
 * as plain data from the settings, the pause and the state of the tap, and only then applied to
 * it. Two orders must hold: pictures and fallback titles follow the numeric values of Icon, and a
 * charset's place in its table is also the tag of its menu item.
 */
#include "lurvin_app/app/menu.hpp"

#include <cstdint>
#include <vector>

namespace lurvin_app::app::menu {
namespace {

#include "menu_icons.inc"

using lurvin_core::charset::Charset;
using lurvin_core::config::Method;
using lurvin_prefs::hotkey::Action;
using lurvin_prefs::settings::Settings;

// Shown at twice the resolution of the 52 x 44 pixels.
constexpr double ICON_WIDTH = 26;
constexpr double ICON_HEIGHT = 22;

// The charset items in menu order; their tag is the index.
constexpr std::array<std::pair<Charset, std::string_view>, 3> CHARSET_ITEMS{{
    {Charset::Unicode, "Unicode"},
    {Charset::Tcvn3, "TCVN3 (ABC)"},
    {Charset::Vni, "VNI Windows"},
}};

// These titles feed the tooltip only; the method submenu spells out its own, so a renamed method
// has to be changed in both places.
constexpr std::array<std::pair<Method, std::string_view>, 3> METHOD_TITLES{{
    {Method::Telex, "Telex"},
    {Method::SimpleTelex, "Simple Telex"},
    {Method::Vni, "VNI"},
}};

// Titles shown in place of a picture that could not be decoded, by Icon.
constexpr std::array<std::string_view, 3> FALLBACK_TITLES{"V", "E", "\u26A0\uFE0E"};

// A method absent from the table gets the first title, "Telex", so the tooltip is never left
// without a name.
std::string_view method_title(Method method) {
    for (const auto& [m, title] : METHOD_TITLES) {
        if (m == method) return title;
    }
    return METHOD_TITLES[0].second;
}

// Empty when no toggle hotkey is set, which update takes as the sign to hide the hotkey line.
std::optional<std::string> toggle_hotkey_text(const Settings& settings) {
    const auto& hotkey = settings.hotkeys.slot(Action::Toggle);
    if (!hotkey) return std::nullopt;
    return hotkey->fmt();
}

}  // namespace

// The tooltip cases are ranked: a tap that is not running hides a pause, and a pause hides on or
// off. With no tap and a paused_by of "X", the tooltip asks for the permission and never mentions
// X.
Shown shown(const Settings& settings, const std::optional<std::string>& paused_by, bool tap_runs) {
    Shown out;
    if (!tap_runs) {
        out.tooltip = "Lurvin: cần cấp quyền Trợ năng";
    } else if (paused_by) {
        out.tooltip = "Lurvin: tạm ngừng khi dùng " + *paused_by;
    } else if (settings.enabled) {
        out.tooltip = "Lurvin: Tiếng Việt (" + std::string(method_title(settings.config.method)) + ")";
    } else {
        out.tooltip = "Lurvin: Tiếng Anh";
    }
    // While paused the picture still tells on from off; only the tooltip tells the pause.
    out.icon = !tap_runs ? Icon::NoTap : settings.enabled ? Icon::Vietnamese : Icon::English;
    out.fallback_title = FALLBACK_TITLES[static_cast<std::size_t>(out.icon)];
    return out;
}

// The reverse of the tags set in build: 1 gives Tcvn3, while -1 and 3 give nothing. The range is
// tested while the tag is still signed, before it becomes an index.
std::optional<Charset> charset_for_tag(std::int64_t tag) {
    if (tag < 0 || tag >= static_cast<std::int64_t>(CHARSET_ITEMS.size())) return std::nullopt;
    return CHARSET_ITEMS[static_cast<std::size_t>(tag)].first;
}

platform::MenuItem item(platform::Platform& platform, std::string_view title,
                        std::optional<std::string_view> action, platform::Target* target) {
    return platform.menu_item_create(title, action, target);
}

// Empty when the data cannot be decoded; update then shows a fallback title for that state.
std::optional<platform::Image> icon(platform::Platform& platform,
                                    std::span<const std::uint8_t> png) {
    const std::vector<std::uint8_t> copy(png.begin(), png.end());
    const auto image = platform.image_from_png(copy);
    if (!image) return std::nullopt;
    platform.image_set_size(*image, ICON_WIDTH, ICON_HEIGHT);
    // macOS draws a template image from its alpha channel alone and tints it to suit a light or
    // dark menu bar.
    platform.image_set_template(*image, true);
    return image;
}

// Kept in the order of Icon, because build stores the results by position and update looks them up
// by Icon value.
std::array<std::span<const std::uint8_t>, 3> pictures() {
    return {std::span<const std::uint8_t>(ICON_VIETNAMESE), std::span<const std::uint8_t>(ICON_ENGLISH),
            std::span<const std::uint8_t>(ICON_NO_TAP)};
}

// Ticks, the hotkey text and the visibility of the permission lines are not set here, so update
// has to run before the menu shows the real state.
StatusMenu build(platform::Platform& platform, platform::Target* target) {
    StatusMenu m;
    m.status_item = platform.status_item_create();
    const auto menu = platform.menu_create();
    // With automatic enabling on, AppKit decides for itself which items are enabled and would
    // override the explicit disabling of the hotkey line below.
    platform.menu_set_autoenables(menu, false);

    m.grant_item = item(platform, "Chưa gõ được: cấp quyền Trợ năng...", "grant:", target);
    m.grant_separator = platform.menu_separator();
    m.vietnamese_item = item(platform, "Tiếng Việt", "vietnamese:", target);
    m.english_item = item(platform, "Tiếng Anh", "english:", target);
    m.hotkey_item = item(platform, "Chuyển nhanh: ", std::nullopt, target);
    platform.menu_item_set_enabled(m.hotkey_item, false);
    for (const auto i : {m.grant_item, m.grant_separator, m.vietnamese_item, m.english_item,
                         m.hotkey_item}) {
        platform.menu_add_item(menu, i);
    }
    platform.menu_add_item(menu, platform.menu_separator());

    const auto methods = platform.menu_create();
    platform.menu_set_autoenables(methods, false);
    m.telex_item = item(platform, "Telex", "telex:", target);
    m.simple_telex_item = item(platform, "Simple Telex", "simpleTelex:", target);
    m.vni_item = item(platform, "VNI", "vni:", target);
    for (const auto i : {m.telex_item, m.simple_telex_item, m.vni_item}) {
        platform.menu_add_item(methods, i);
    }
    const auto method_item = item(platform, "Kiểu gõ", std::nullopt, target);
    platform.menu_item_set_submenu(method_item, methods);
    platform.menu_add_item(menu, method_item);

    const auto charsets = platform.menu_create();
    platform.menu_set_autoenables(charsets, false);
    for (std::size_t tag = 0; tag < CHARSET_ITEMS.size(); ++tag) {
        m.charset_items[tag] = item(platform, CHARSET_ITEMS[tag].second, "charset:", target);
        // The charset items share one action, so the tag is what tells them apart when one is
        // chosen.
        platform.menu_item_set_tag(m.charset_items[tag], static_cast<std::int64_t>(tag));
        platform.menu_add_item(charsets, m.charset_items[tag]);
    }
    const auto charset_item = item(platform, "Bảng mã", std::nullopt, target);
    platform.menu_item_set_submenu(charset_item, charsets);
    platform.menu_add_item(menu, charset_item);

    platform.menu_add_item(menu, platform.menu_separator());
    platform.menu_add_item(menu, item(platform, "Cài đặt...", "openSettings:", target));
    platform.menu_add_item(menu, item(platform, "Kiểm tra cập nhật...", "checkUpdate:", target));
    platform.menu_add_item(menu, item(platform, "Góp ý...", "feedback:", target));
    platform.menu_add_item(menu, platform.menu_separator());
    platform.menu_add_item(menu, item(platform, "Thoát Lurvin", "quit:", target));

    platform.status_item_set_menu(m.status_item, menu);
    const auto png = pictures();
    for (std::size_t i = 0; i < png.size(); ++i) m.icons[i] = icon(platform, png[i]);
    return m;
}

// Each tick and visibility flag is written on every call, both on and off, so nothing depends on
// what an earlier call left behind.
void update(platform::Platform& platform, const StatusMenu& m, const Settings& settings,
            const std::optional<std::string>& paused_by, bool tap_runs) {
    const auto show = shown(settings, paused_by, tap_runs);
    platform.menu_item_set_state(m.vietnamese_item, settings.enabled);
    platform.menu_item_set_state(m.english_item, !settings.enabled);

    const auto method = settings.config.method;
    platform.menu_item_set_state(m.telex_item, method == Method::Telex);
    platform.menu_item_set_state(m.simple_telex_item, method == Method::SimpleTelex);
    platform.menu_item_set_state(m.vni_item, method == Method::Vni);
    // The tick follows the settings passed in. A charset override for one application changes only
    // the engine's copy of the config in tap::apply.
    for (std::size_t i = 0; i < CHARSET_ITEMS.size(); ++i) {
        platform.menu_item_set_state(m.charset_items[i],
                                     settings.config.charset == CHARSET_ITEMS[i].first);
    }

    if (const auto hotkey = toggle_hotkey_text(settings)) {
        platform.menu_item_set_title(m.hotkey_item, "Chuyển nhanh: " + *hotkey);
        platform.menu_item_set_hidden(m.hotkey_item, false);
    } else {
        platform.menu_item_set_hidden(m.hotkey_item, true);
    }
    platform.menu_item_set_hidden(m.grant_item, tap_runs);
    platform.menu_item_set_hidden(m.grant_separator, tap_runs);

    // Only the button's picture, title and tooltip depend on this; the menu items above are
    // already up to date.
    if (!platform.status_item_has_button(m.status_item)) return;
    if (const auto& image = m.icons[static_cast<std::size_t>(show.icon)]) {
        platform.status_button_set_image(m.status_item, *image);
        // Clears a letter left by a state whose picture failed to decode, such as "E" before a
        // switch to Vietnamese.
        platform.status_button_set_title(m.status_item, "");
    } else {
        platform.status_button_set_title(m.status_item, show.fallback_title);
    }
    platform.status_button_set_tooltip(m.status_item, show.tooltip);
}

}  // namespace lurvin_app::app::menu
