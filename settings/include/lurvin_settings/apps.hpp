#pragma once
// The per-application rules page of the settings window: remembering Vietnamese or English per
// application, marking applications as always English, and each rule's charset and sending.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_core/charset.hpp"
#include "lurvin_prefs/apps.hpp"
#include "lurvin_prefs/engine.hpp"
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::apps {

using lurvin_core::charset::Charset;
using lurvin_prefs::apps::AppMode;
using lurvin_prefs::apps::AppRule;

struct CharsetChoice {
    std::optional<Charset> charset;  // none: the rule follows the settings' charset
    std::string_view label;
};
inline constexpr std::array<CharsetChoice, 4> CHARSET_CHOICES = {{
    {std::nullopt, "Bảng mã chung"},
    {Charset::Unicode, "Unicode"},
    {Charset::Tcvn3, "TCVN3 (ABC)"},
    {Charset::Vni, "VNI Windows"},
}};
struct SendChoice {
    bool send_keys;
    std::string_view label;
};
inline constexpr std::array<SendChoice, 2> SEND_CHOICES = {{
    {false, "Gửi bình thường"},
    {true, "Gửi từng phím"},
}};

// Always English, a charset of its own or per-key sending; "Quên các ứng dụng khác" keeps it.
bool is_custom(const AppRule& rule);
std::string_view mode_label(AppMode mode);
// The row's second line: the identifier and the mode, or the mode alone when the name is the
// identifier.
std::string detail_line(const AppRule& rule);
std::string_view charset_label(const std::optional<Charset>& charset);
std::string_view send_label(bool send_keys);

// Positions in the list in the order the rows are shown: custom rules first, each group by
// lower-case name byte by byte, equal names in list order.
std::vector<std::size_t> display_order(const std::vector<AppRule>& rules);

// The order of the rows in this frame: while the pointer stays on the list the rows keep the
// order they were shown in, so that a row a click made custom (or not) does not move away from
// under the next click; otherwise, or when the list changed length, the display order.
std::vector<std::size_t> rows_shown(const std::vector<AppRule>& rules,
                                    std::vector<std::size_t> shown_before, bool pointer_on_list);

// The add field submitted: marks the matching rule always English or appends one. True when
// it did, and the field is then emptied; blanks alone, or an identifier that the settings file
// could not give back as itself, change nothing.
bool add(std::vector<AppRule>& rules, std::string& input);

// The row's always-English switch; off means Vietnamese, whatever the rule held before.
void set_always_english(AppRule& rule, bool on);

// "Quên các ứng dụng khác": every rule that is not custom goes, the others keep their order.
void forget_others(std::vector<AppRule>& rules);

// The list card's text without rules.
std::string empty_text(lurvin_prefs::engine::Status engine_running);

// The page body, below the page header.
void page(SettingsApp& app);
// One row of the list; true when its "Xoá" was clicked.
bool list(AppRule& rule, std::size_t position);
// The charset and sending choices under a row.
void options(AppRule& rule);

}  // namespace lurvin_settings::apps
