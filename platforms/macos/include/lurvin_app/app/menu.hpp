#pragma once
// The menu-bar item: its menu, its three pictures, and what it shows for a given state. Built
// once at start; afterwards only titles, check marks, hidden flags, the picture and the tooltip
// change.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lurvin_app/platform.hpp"
#include "lurvin_prefs/settings.hpp"

namespace lurvin_app::app::menu {

// Which picture the item shows: the order of `StatusMenu::icons`.
enum class Icon : std::uint8_t { Vietnamese, English, NoTap };

struct StatusMenu {
    platform::StatusItem status_item;
    platform::MenuItem grant_item;
    platform::MenuItem grant_separator;
    platform::MenuItem vietnamese_item;
    platform::MenuItem english_item;
    platform::MenuItem hotkey_item;
    platform::MenuItem telex_item;
    platform::MenuItem simple_telex_item;
    platform::MenuItem vni_item;
    std::array<platform::MenuItem, 3> charset_items{};  // tags 0, 1, 2
    std::array<std::optional<platform::Image>, 3> icons{};  // by Icon; absent when undecodable
};

// What the item shows for one state of the program.
struct Shown {
    std::string tooltip;
    Icon icon = Icon::NoTap;
    std::string_view fallback_title;  // when the picture is absent
};
Shown shown(const lurvin_prefs::settings::Settings& settings,
            const std::optional<std::string>& paused_by, bool tap_runs);

// The charset a charset item's tag stands for; none for any other tag.
std::optional<lurvin_core::charset::Charset> charset_for_tag(std::int64_t tag);

// A menu item with an empty key equivalent; the target is set even without an action.
platform::MenuItem item(platform::Platform& platform, std::string_view title,
                        std::optional<std::string_view> action, platform::Target* target);

// An embedded PNG as a 26 x 22 point template image; none when it cannot be decoded.
std::optional<platform::Image> icon(platform::Platform& platform,
                                    std::span<const std::uint8_t> png);

// The embedded pictures, in Icon order.
std::array<std::span<const std::uint8_t>, 3> pictures();

// Makes the status item, its menu with both submenus, and the pictures. Shows nothing yet.
StatusMenu build(platform::Platform& platform, platform::Target* target);

// Brings check marks, the hotkey line, the permission line, the picture and the tooltip in
// line with the state.
void update(platform::Platform& platform, const StatusMenu& menu,
            const lurvin_prefs::settings::Settings& settings,
            const std::optional<std::string>& paused_by, bool tap_runs);

}  // namespace lurvin_app::app::menu
