// The typing-method page: the three methods as cards, the chosen method's key table, the
// Telex options and a few tips. Every example is typed by the engine.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>

#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::pages {

namespace w = widgets;
using lurvin_core::config::Config;
using lurvin_core::config::Method;
using theme::Family;
using theme::Palette;

namespace {

// Lets the user pick a typing method and shows what its keys do, driven by constant tables of
// rows. method() copies the config when the frame begins, draws cards, key table and tips from the
// copy, and writes choices to the live settings. The tables hold only the keys to type: their
// results come from sim(), run on a config whose method or flags are changed first where a row
// needs it. Row order matters here, as SIMPLE_TELEX_KEYS picks rows by index and leaves out index
// 9, the lone w.
constexpr std::array<KeyRow, 11> TELEX_KEYS = {{
    {"s", "Dấu sắc", "as"},
    {"f", "Dấu huyền", "af"},
    {"r", "Dấu hỏi", "ar"},
    {"x", "Dấu ngã", "ax"},
    {"j", "Dấu nặng", "aj"},
    {"z", "Xoá dấu thanh", "asz"},
    {"aa  ee  oo", "Dấu mũ: â ê ô", "aa"},
    {"aw", "Dấu trăng: ă", "aw"},
    {"ow  uw", "Dấu móc: ơ ư", "uw"},
    {"w", "Chữ ư đứng riêng", "w"},
    {"dd", "Chữ đ", "dd"},
}};

// Telex without the lone w, which Simple Telex leaves as it is.
constexpr std::array<KeyRow, 10> SIMPLE_TELEX_KEYS = {{
    TELEX_KEYS[0], TELEX_KEYS[1], TELEX_KEYS[2], TELEX_KEYS[3], TELEX_KEYS[4],
    TELEX_KEYS[5], TELEX_KEYS[6], TELEX_KEYS[7], TELEX_KEYS[8], TELEX_KEYS[10],
}};

// An example may need more than the key it explains: "a10" is a, then 1, then 0, because 0 can
// only show its effect once 1 has set a tone.
constexpr std::array<KeyRow, 10> VNI_KEYS = {{
    {"1", "Dấu sắc", "a1"},
    {"2", "Dấu huyền", "a2"},
    {"3", "Dấu hỏi", "a3"},
    {"4", "Dấu ngã", "a4"},
    {"5", "Dấu nặng", "a5"},
    {"0", "Xoá dấu thanh", "a10"},
    {"6", "Dấu mũ: â ê ô", "a6"},
    {"7", "Dấu móc: ơ ư", "u7"},
    {"8", "Dấu trăng: ă", "a8"},
    {"9", "Chữ đ", "d9"},
}};

// The keys are typed with this card's own method, not with the one in use, so they have to be
// written in that method's keys.
struct MethodCard {
    Method method;
    std::string_view title, description, keys;
};

// The cell array in method() and the parameter of three_columns() are both fixed at three, while
// the loop that fills the cells runs to the size of this table. A fourth card needs all of them
// changed.
constexpr std::array<MethodCard, 3> METHOD_CARDS = {{
    {Method::Telex, "Telex", "Gõ dấu bằng chữ cái: s f r x j, aa, ow, w → ư...", "tieengs vieetj"},
    {Method::SimpleTelex, "Simple Telex",
     "Như Telex nhưng giữ nguyên w đứng riêng (gõ with, web mượt hơn).", "tieengs vieetj"},
    {Method::Vni, "VNI", "Gõ dấu bằng phím số 1 đến 9 ở hàng trên.", "tie6ng1 vie6t5"},
}};

// The bracket row has to stay last: method() shows the whole table for Telex but only the first
// two rows for Simple Telex. Each row's keys are typed with its own flag forced on.
constexpr std::array<OptionRow, 3> TELEX_OPTIONS = {{
    {&Config::quick_telex, "Quick Telex: gõ đôi phụ âm",
     "Đầu từ: cc → ch, gg → gi, kk → kh, nn → ng, pp → ph, qq → qu, tt → th. Cuối từ: cc → ch, "
     "nn → ng. Gõ thêm lần nữa để ra hai chữ (ccc → cc).",
     "nnuwowif ttaayf"},
    {&Config::quick_consonants, "Phụ âm nhanh",
     "Đầu từ: f → ph, j → gi. Cuối từ: g → ng, h → nh, k → ch. Từ tiếng Anh như fox, high có "
     "thể bị đổi, nên tắt sẵn.",
     "fos bihf tiks"},
    {&Config::bracket_keys, "Gõ [ thành ư, ] thành ơ",
     "Gõ ư, ơ bằng một phím ngoặc vuông ({ } cho chữ hoa). Gõ hai lần để ra dấu ngoặc. Nên tắt "
     "nếu hay viết code.",
     "ng[]if tr[ngf"},
}};

// Splits at runs of blanks: "aa  ee  oo" is three keys.
std::vector<std::string_view> key_parts(std::string_view keys) {
    // The parts are views into the caller's text, so they are valid only as long as that text is.
    // For "ow  uw" the first pass takes 0 to 2, the second skips to 4 and takes the rest.
    std::vector<std::string_view> parts;
    std::size_t at = 0;
    while (at < keys.size()) {
        const std::size_t start = keys.find_first_not_of(' ', at);
        // Only blanks are left, so trailing blanks add no empty part.
        if (start == std::string_view::npos) break;
        // The last key has no blank after it and find gives npos; min turns that into the end of
        // the text.
        const std::size_t end = std::min(keys.find(' ', start), keys.size());
        parts.push_back(keys.substr(start, end - start));
        at = end;
    }
    return parts;
}

void key_grid(const Config& copy) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(18, 6));
    if (ImGui::BeginTable("##keys", 3, ImGuiTableFlags_SizingFixedFit)) {
        auto heading = [](std::string_view text) {
            ImGui::TableNextColumn();
            const float x0 = ImGui::GetCursorScreenPos().x;
            w::label(text, Family::Bold, 11.5f, theme::colour(Palette::muted));
            ImGuiWindow* window = ImGui::GetCurrentWindow();
            // Columns are fitted to their content, so a short heading over short cells would make
            // a narrow column. Raising the furthest point reached in the cell to 110 past its left
            // edge gives each column at least that width without drawing anything.
            window->DC.CursorMaxPos.x = std::max(window->DC.CursorMaxPos.x, x0 + 110);
        };
        ImGui::TableNextRow();
        heading("PHÍM");
        heading("TÁC DỤNG");
        heading("VÍ DỤ");
        for (const KeyRow& row : key_table(copy.method)) {
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            w::row([&] {
                for (std::string_view part : key_parts(row.keys)) w::keycap(part);
            });
            ImGui::TableNextColumn();
            w::row([&] {
                w::label(row.effect, Family::Proportional, 13.5f, theme::colour(Palette::text));
            });
            ImGui::TableNextColumn();
            w::example(row.example, sim(copy, row.example));
        }
        // EndTable may be called only when BeginTable returned true, whereas the style pushed
        // before it has to be popped in either case.
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

void three_columns(const std::array<std::function<void()>, 3>& cells) {
    // The padding applies on both sides of a cell, so half the item spacing from each of two
    // neighbours adds up to one full spacing between the cards.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(ImGui::GetStyle().ItemSpacing.x / 2, 0));
    if (ImGui::BeginTable("##methods", 3, ImGuiTableFlags_SizingStretchSame)) {
        ImGui::TableNextRow();
        for (const auto& cell : cells) {
            ImGui::TableNextColumn();
            // Run at once and in order, which the cells rely on: they hold references to locals of
            // method(). If the table is not begun, no cell runs and nothing gets chosen.
            cell();
        }
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

}  // namespace

// Takes the config by value, so forcing flags on never reaches the user's settings, and an
// option's example shows its effect even while the option is off. The member pointers are used
// unchecked and must not be null.
std::string sim_with(Config config, std::initializer_list<bool Config::*> forced,
                     std::string_view keys) {
    for (bool Config::*flag : forced) config.*flag = true;
    return sim(config, keys);
}

std::span<const KeyRow> key_table(Method method) {
    switch (method) {
    case Method::Telex: return TELEX_KEYS;
    case Method::SimpleTelex: return SIMPLE_TELEX_KEYS;
    case Method::Vni: return VNI_KEYS;
    }
    // Reached only by a value outside the enumerators. method_name() falls back to Telex too, so
    // the heading and the table still agree.
    return TELEX_KEYS;
}

std::string_view method_name(Method method) {
    switch (method) {
    case Method::Telex: return "Telex";
    case Method::SimpleTelex: return "Simple Telex";
    case Method::Vni: return "VNI";
    }
    return "Telex";
}

// Changes only the method; the other options stay as the user has them, so each card previews the
// phrase under the current settings.
std::string method_card_example(const Config& config, Method method, std::string_view keys) {
    Config typed = config;
    typed.method = method;
    return std::string(keys) + "  →  " + sim(typed, keys);
}

std::span<const OptionRow> telex_options() { return TELEX_OPTIONS; }

void tip(std::string_view title, std::string_view description, const std::function<void()>& content) {
    w::split_row(
        220, [&] { w::setting_row(title, description); },
        [&] {
            // The right part fills from the right; this one starts at its left edge instead.
            w::place(std::max(0.f, w::available_width()), 28);
            content();
        });
}

void method(SettingsApp& app) {
    // Everything below shows the state the frame began with; a click shows in the next frame.
    const Config copy = app.settings.config;
    const bool vni = copy.method == Method::Vni;

    // Filled by at most a click inside the cards and applied once all three are drawn.
    std::optional<Method> chosen;
    std::array<std::function<void()>, 3> cells;
    for (std::size_t i = 0; i < METHOD_CARDS.size(); ++i) {
        // The index is captured by value because the cells run after this loop has ended, when a
        // reference to it would dangle. What is captured by reference outlives the call to
        // three_columns().
        cells[i] = [&, i] {
            const MethodCard& card = METHOD_CARDS[i];
            if (w::option_card(copy.method == card.method, card.title, card.description,
                               method_card_example(copy, card.method, card.keys)))
                chosen = card.method;
        };
    }
    three_columns(cells);
    if (chosen) app.settings.config.method = *chosen;

    w::section("Bảng phím " + std::string(method_name(copy.method)));
    w::card([&] { key_grid(copy); });

    if (!vni) {
        w::section("Tuỳ chọn Telex");
        w::card([&] {
            // Simple Telex gets the first two options, without the bracket keys.
            const std::size_t shown = copy.method == Method::Telex ? TELEX_OPTIONS.size() : 2;
            for (std::size_t i = 0; i < shown; ++i) {
                const OptionRow& row = TELEX_OPTIONS[i];
                if (i > 0) w::divider();
                // The switch is bound to the live config, while the example below it uses the copy
                // with the flag forced on, so it reads the same whichever way the switch stands.
                w::toggle_row(row.title, row.description, app.settings.config.*row.flag);
                w::space(6);
                w::example(row.keys, sim_with(copy, {row.flag}, row.keys));
            }
        });
    }

    w::section("Mẹo gõ nhanh");
    w::card([&] {
        // The tone key comes before the final n: s in Telex and 1 in VNI are the same tone in the
        // key tables.
        const char* anywhere = vni ? "toa1n" : "toasn";
        tip("Gõ dấu ở đâu trong từ cũng được", "Không cần gõ dấu ngay sau nguyên âm.",
            [&] { w::example(anywhere, sim(copy, anywhere)); });
        w::divider();
        const char* twice = vni ? "a11" : "ass";
        tip("Gõ lặp phím dấu để bỏ dấu", "Khi cần gõ chữ cái đó thật.",
            [&] { w::example(twice, sim(copy, twice)); });
        w::divider();
        tip("Xoá lùi không mất dấu", "Phím Delete xoá từng chữ, dấu tự đặt lại đúng chỗ.", [] {
            // A fixed text rather than a result of sim(), unlike the two tips above.
            w::row([] { w::label("tiếng ⌫ → tiến", Family::Bold, 15, theme::colour(Palette::accent)); });
        });
    });
}

}  // namespace lurvin_settings::pages
