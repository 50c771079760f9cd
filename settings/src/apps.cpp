/*
 * Keeps the list of per-application rules and draws the settings page that edits it. The page runs
 * top down in each frame: the remember switch, the form whose text goes through add, then a card
 * of rows drawn by list, which calls options for a rule that isn't set to always English. Rows
 * refer to rules by index, in an order that app.app_rows carries from frame to frame. Whether that
 * order may change depends on the pointer position recorded at the end of the previous frame, so
 * the hover test has to stay after the card.
 */
#include "lurvin_settings/apps.hpp"

#include <imgui.h>

#include <algorithm>
#include <tuple>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_settings/text_box.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::apps {

namespace w = widgets;
using lurvin_prefs::engine::Status;
using theme::Family;
using theme::Palette;

namespace {

std::string lower(std::string_view text) {
    return lurvin_core::text::to_utf8(
        lurvin_core::unicode::to_lower(lurvin_core::text::from_utf8(text)));
}

// Works on code points, so Unicode spaces are stripped as well. Text made only of white space
// leaves begin equal to end and gives an empty string.
std::string trim(std::string_view text) {
    const std::u32string chars = lurvin_core::text::from_utf8(text);
    std::size_t begin = 0, end = chars.size();
    while (begin < end && lurvin_core::unicode::is_white_space(chars[begin])) ++begin;
    while (end > begin && lurvin_core::unicode::is_white_space(chars[end - 1])) --end;
    return lurvin_core::text::to_utf8(std::u32string_view(chars).substr(begin, end - begin));
}

}  // namespace

// The modes Vi and En don't count, since they only record what was last used. A rule that fails
// this test is one forget_others drops.
bool is_custom(const AppRule& rule) {
    return rule.mode == AppMode::AlwaysEn || rule.charset || rule.send_keys;
}

std::string_view mode_label(AppMode mode) {
    switch (mode) {
    case AppMode::En: return "lần cuối gõ tiếng Anh";
    case AppMode::AlwaysEn: return "luôn gõ tiếng Anh";
    case AppMode::Vi: break;
    }
    return "lần cuối gõ tiếng Việt";
}

// A rule created by add has its identifier as its name, which the row already shows as title, so
// the identifier is not repeated here.
std::string detail_line(const AppRule& rule) {
    if (rule.name == rule.bundle_id) return std::string(mode_label(rule.mode));
    return rule.bundle_id + " · " + std::string(mode_label(rule.mode));
}

std::string_view charset_label(const std::optional<Charset>& charset) {
    for (const auto& choice : CHARSET_CHOICES)
        if (choice.charset == charset) return choice.label;
    return CHARSET_CHOICES.front().label;
}

// Relies on SEND_CHOICES holding the choice for false first and the one for true second.
std::string_view send_label(bool send_keys) { return SEND_CHOICES[send_keys ? 1 : 0].label; }

// Returns indices into rules, customised rules first because false sorts before true, then by
// lower-cased name, with the index settling ties. Plain "b", customised "Z" and plain "A" at 0, 1
// and 2 give 1, 2, 0.
std::vector<std::size_t> display_order(const std::vector<AppRule>& rules) {
    std::vector<std::tuple<bool, std::string, std::size_t>> keys;
    keys.reserve(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i)
        keys.emplace_back(!is_custom(rules[i]), lower(rules[i].name), i);
    std::sort(keys.begin(), keys.end());
    std::vector<std::size_t> order;
    order.reserve(keys.size());
    for (const auto& key : keys) order.push_back(std::get<2>(key));
    return order;
}

std::vector<std::size_t> rows_shown(const std::vector<AppRule>& rules,
                                    std::vector<std::size_t> shown_before, bool pointer_on_list) {
    // While the pointer is on the list the old order stays, so a row whose switch was just flipped
    // doesn't jump away. A different count means the old indices no longer fit the rules, and the
    // order is built anew.
    if (pointer_on_list && shown_before.size() == rules.size()) return shown_before;
    return display_order(rules);
}

bool add(std::vector<AppRule>& rules, std::string& input) {
    const std::string id = trim(input);
    if (id.empty()) return false;
    // An identical identifier wins over a match that ignores case, even when the latter stands
    // earlier in the list.
    auto exact = std::find_if(rules.begin(), rules.end(),
                              [&](const AppRule& r) { return r.bundle_id == id; });
    if (exact == rules.end()) {
        const std::string wanted = lower(id);
        exact = std::find_if(rules.begin(), rules.end(), [&](const AppRule& r) {
            return lower(r.bundle_id) == wanted || lower(r.name) == wanted;
        });
    }
    if (exact != rules.end()) {
        // Only the mode changes; the charset and key-sending choices of the existing rule survive.
        exact->mode = AppMode::AlwaysEn;
    } else {
        // The rule line has no escaping: an identifier with "|" or a line end would come back
        // from the file as something else, or as more than one line.
        if (!lurvin_prefs::apps::is_storable_id(id)) return false;
        rules.push_back(AppRule{id, id, false, AppMode::AlwaysEn, std::nullopt});
    }
    input.clear();
    return true;
}

// Switching off gives Vi whatever the mode was before: an En rule switched on and off again ends
// as Vi.
void set_always_english(AppRule& rule, bool on) { rule.mode = on ? AppMode::AlwaysEn : AppMode::Vi; }

void forget_others(std::vector<AppRule>& rules) {
    std::erase_if(rules, [](const AppRule& r) { return !is_custom(r); });
}

std::string empty_text(Status engine_running) {
    return std::string("Chưa có ứng dụng nào. Khi bộ gõ chạy, các ứng dụng bạn chuyển tới sẽ hiện "
                       "ở đây (chỉ lưu trên máy này, trong tệp cài đặt). Bộ gõ đang ") +
           (engine_running == Status::Running ? "chạy trên thanh menu" : "tắt") + ".";
}

// --- Drawing ------------------------------------------------------------------------------

namespace {

template <class Choices, class Current, class Pick>
void combo(const char* id, std::string_view shown, const Choices& choices, Current is_current,
           Pick pick, const char* tooltip = nullptr) {
    // A narrower inner margin than buttons have, so that the longest choice fits the box.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(6, 5));
    // The frame height includes the padding pushed above, so the push has to come first.
    w::place(130, ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(130);
    const std::string preview(shown);
    const bool open = ImGui::BeginCombo(id, preview.c_str());
    // Popped before the early return, so the style stack is balanced whether or not the list is
    // open.
    ImGui::PopStyleVar();
    if (tooltip && ImGui::IsItemHovered()) w::tooltip(tooltip);
    if (!open) return;
    for (const auto& choice : choices) {
        const std::string label(choice.label);
        if (ImGui::Selectable(label.c_str(), is_current(choice))) pick(choice);
    }
    ImGui::EndCombo();
}

void add_row(SettingsApp& app) {
    bool submit = false;
    w::row([&] {
        // Leaves 110 for the button but never goes below 200: 400 available gives a field of 290,
        // 250 gives 200.
        const float width = std::max(w::available_width() - 110, 200.f);
        ImGui::PushFont(theme::font(Family::Proportional, 14));
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
        // The 16 is the vertical padding of 8 taken twice; the font must already be pushed for its
        // size to count.
        w::place(width, ImGui::GetFontSize() + 16);
        ImGui::SetNextItemWidth(width);
        // Enter ends the editing of a one-line field: the field loses focus with it.
        submit = text_box::line("##app-id", app.app_input, "mã ứng dụng (vd. com.apple.Terminal)",
                                ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::PopStyleVar();
        ImGui::PopFont();
        // Unlike ||, this always evaluates the right side, so the button is still drawn in the
        // frame where Enter submits.
        submit |= w::primary_button("Thêm").clicked;
    });
    if (submit) add(app.settings.rules, app.app_input);
}

}  // namespace

// Returns true when deletion was clicked and leaves the erasing to the caller, which is still
// walking the rules.
bool list(AppRule& rule, std::size_t position) {
    bool remove = false;
    // Every row has the same button texts and combo IDs; the index keeps them apart.
    ImGui::PushID(static_cast<int>(position));
    w::split_row(
        270,
        [&] { w::setting_row(rule.name, detail_line(rule)); },
        [&] {
            remove = w::secondary_button("Xoá").clicked;
            w::space(6);
            // The switch works on a copy that is written back only on a change. Writing it back in
            // each frame would turn every En rule into Vi.
            bool always = rule.mode == AppMode::AlwaysEn;
            if (w::toggle(always, 1).changed) set_always_english(rule, always);
            w::label("Luôn tiếng Anh", Family::Proportional, 13, theme::colour(Palette::text));
        });
    if (rule.mode != AppMode::AlwaysEn) {
        w::space(2);
        options(rule);
    }
    ImGui::PopID();
    return remove;
}

// Needs the caller's pushed ID, as both combo IDs are the same for each rule. A pick is written to
// the rule at once.
void options(AppRule& rule) {
    w::row([&] {
        combo(
            "##charset", charset_label(rule.charset), CHARSET_CHOICES,
            [&](const CharsetChoice& c) { return c.charset == rule.charset; },
            [&](const CharsetChoice& c) { rule.charset = c.charset; });
        combo(
            "##send", send_label(rule.send_keys), SEND_CHOICES,
            [&](const SendChoice& c) { return c.send_keys == rule.send_keys; },
            [&](const SendChoice& c) { rule.send_keys = c.send_keys; },
            "Gửi từng phím: mỗi phím xoá, mỗi chữ gửi riêng, chậm hơn một chút. Dùng khi ứng dụng "
            "bị mất chữ hay lặp chữ lúc thêm dấu (terminal, ô tìm kiếm...).");
    });
}

void page(SettingsApp& app) {
    w::card([&] {
        w::toggle_row("Nhớ chế độ Việt/Anh theo từng ứng dụng",
                      "Mỗi ứng dụng giữ chế độ dùng lần trước: soạn văn bản thì tiếng Việt, viết "
                      "code thì tiếng Anh, không phải bấm phím chuyển mỗi lần đổi cửa sổ.",
                      app.settings.remember_per_app);
    });

    w::section("Luôn gõ tiếng Anh");
    w::card([&] {
        w::muted("Khi chuyển sang các ứng dụng này, Lurvin tự tắt tiếng Việt; rời đi thì trở lại "
                 "chế độ cũ. Vẫn bật tạm được bằng phím tắt.");
        w::space(8);
        add_row(app);
        w::space(4);
        w::muted("Ứng dụng đã dùng có sẵn trong danh sách bên dưới: chỉ cần bật \"Luôn tiếng "
                 "Anh\".");
    });

    auto& rules = app.settings.rules;
    const std::size_t count = rules.size();
    w::section("Ứng dụng đã dùng (" + std::to_string(rules.size()) + ")");
    w::card([&] {
        if (rules.empty()) {
            w::muted(empty_text(app.engine_running));
            return;
        }
        auto& shown = app.app_rows;
        shown = rows_shown(rules, std::move(shown), app.pointer_on_app_rows);
        // Erasing waits until the loop is over, because it would shift the indices still to be
        // drawn.
        std::optional<std::size_t> removed;
        bool first = true;
        for (const std::size_t i : shown) {
            if (!first) w::divider();
            first = false;
            // The call to list stands first so that rows after the removed one are still drawn in
            // this frame.
            if (list(rules[i], i) && !removed) removed = i;
        }
        if (removed) {
            rules.erase(rules.begin() + static_cast<std::ptrdiff_t>(*removed));
            std::erase(shown, *removed);
            // Indices above the erased one move down: with shown 2, 0, 1 and rule 0 removed, 2, 1
            // remains and becomes 1, 0.
            for (std::size_t& i : shown) i -= i > *removed ? 1 : 0;
        }
        w::space(8);
        // The shown order is left alone here; the changed count makes rows_shown rebuild it in the
        // next frame.
        if (w::secondary_button("Quên các ứng dụng khác").clicked) forget_others(rules);
    });
    // Reads the rectangle of ImGui's last item, so nothing may be drawn between the card and this
    // line.
    app.pointer_on_app_rows = ImGui::IsMouseHoveringRect(ImGui::GetItemRectMin(), ImGui::GetItemRectMax());
    if (rules.size() != count) w::rows_moved();
}

}  // namespace lurvin_settings::apps
