// The tones and spelling page: tone placement, the spelling check with English restoration,
// the lone w of Telex and the behaviours while typing, each with an example from the engine.
#include <imgui.h>

#include <array>

#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::pages {

namespace w = widgets;
using lurvin_core::config::Config;
using lurvin_core::config::Method;
using lurvin_core::config::ToneStyle;
using theme::Family;
using theme::Palette;

namespace {

// Edits the tone style, the spelling rules and the typing behaviours, showing what most of them do
// to sample keys. Each row of this table joins a switch to its texts, its sample keys and the
// flags its example needs. spelling_card() binds the switches to the live config, asks
// spelling_row_enabled() which rows have an effect and gets results from spelling_example(). A row
// is known by its position: reordering or adding rows means changing the cases in
// spelling_row_enabled() and the loop bounds in spelling_card() as well.
constexpr std::array<SpellingRow, 8> SPELLING_ROWS = {{
    {&Config::spell_check, "Kiểm tra chính tả",
     "Chỉ thêm dấu khi ra âm tiết tiếng Việt hợp lệ. Từ khác (tiếng Anh, tên riêng) giữ nguyên "
     "như đã gõ.",
     "text windows class", false, {}},
    {&Config::auto_restore, "Trả lại phím đã gõ khi từ không phải tiếng Việt",
     "Gõ xong một từ (dấu cách, dấu câu, Enter) mà kết quả chưa thành âm tiết tiếng Việt trọn "
     "vẹn thì trả lại đúng các phím đã gõ. Từ đã gõ lặp phím để bỏ dấu (isso → iso) vẫn được "
     "giữ nguyên.",
     "wow data photo", true, {}},
    {&Config::restore_double_letters, "Khôi phục từ tiếng Anh có chữ cái lặp",
     "Tự trả lại đúng các từ tiếng Anh có chữ lặp như coffee, office, pass, miss khi kết thúc "
     "từ. Tắt nếu quen gõ lặp phím để bỏ dấu rồi gõ tiếp (isso → iso).",
     "coffee office pass", true, {&Config::auto_restore, &Config::restore_double_letters}},
    {&Config::use_dictionary, "Dùng thêm từ điển âm tiết (thử nghiệm)",
     "Trả lại phím cả khi từ không có trong từ điển tiếng Việt (vd. more, door). Từ điển còn "
     "thiếu một số từ đời thường nên đôi khi trả lại nhầm.",
     "", false, {}},
    {&Config::english_context, "Nhận ra từ tiếng Anh theo từ đứng cạnh",
     "Từ như this đứng một mình vẫn là thí, nhưng đứng cạnh một từ tiếng Anh khác thì được giữ "
     "nguyên, cả khi từ đó đã gõ xong trước đó. Từ ngay sau có dấu tiếng Việt thì đổi về lại "
     "(file thí nghiệm).",
     "this is a test, check this file", true, {&Config::auto_restore, &Config::english_context}},
    {&Config::english_words, "Giữ nguyên từ tiếng Anh thông dụng",
     "Khoảng 170 từ như this, most, door, worry được giữ nguyên thay vì thành thí, mót, dổ... "
     "Muốn gõ chính các chữ tiếng Việt đó thì gõ thêm một phím rồi xoá đi (gõ thisn, xoá n → "
     "thí). Từ ra chữ hay dùng (these → thế, car → cả) không bị đổi.",
     "this most door", true, {&Config::auto_restore, &Config::english_words}},
    {&Config::w_as_u, "Gõ w thành ư",
     "Chỉ với Telex: w đứng riêng thành ư (tw → tư). Gõ ww để ra chữ w.", "", false, {}},
    {&Config::defer_w, "Chờ gõ tiếp mới đổi w đầu từ thành ư",
     "Giúp gõ with, web, window không bị nhảy thành chữ ư giữa chừng. Vẫn gõ được w + dấu cách "
     "→ ư, wf → ừ, tw → tư.",
     "with web wf w ", false, {&Config::w_as_u, &Config::defer_w}},
}};

// Rows 2 to 8 each stand in a region that is faded and ignores clicks when the row has no
// effect. Row 8 lies inside row 7's region, so it fades with it.
void spelling_card(Config& live, Method method) {
    // Switch and example both read the live config, and the switch is drawn first. An example with
    // no forced flags, such as that of the spelling check, therefore follows the user's setting.
    auto draw_row = [&](std::size_t i) {
        const SpellingRow& row = SPELLING_ROWS[i];
        w::toggle_row(row.title, row.description, live.*row.flag);
        // The dictionary row and the w row have no sample keys, so they get neither the gap nor an
        // example.
        if (!row.keys.empty()) {
            w::space(6);
            w::example(row.keys, spelling_example(live, row));
        }
    };
    draw_row(0);
    for (std::size_t i = 1; i < 6; ++i) {
        w::divider();
        // Asked anew for each row after the rows above are drawn, so it sees the live flags as
        // they stand at that point in the frame.
        ImGui::BeginDisabled(!spelling_row_enabled(i, live, method));
        draw_row(i);
        ImGui::EndDisabled();
    }
    w::divider();
    // This region stays open until after the last row, so the divider between the two fades as
    // well. An inner BeginDisabled(false) cannot bring clicks back inside a disabled outer region,
    // and each begin needs its own EndDisabled.
    ImGui::BeginDisabled(!spelling_row_enabled(6, live, method));
    draw_row(6);
    w::divider();
    ImGui::BeginDisabled(!spelling_row_enabled(7, live, method));
    draw_row(7);
    ImGui::EndDisabled();
    ImGui::EndDisabled();
}

// Keys as typed, then the key that gives them back, then the keys again.
void give_back(const Config& copy, std::string_view keys, std::string_view key) {
    w::row([&] {
        // The first cap holds what the engine makes of the keys; the raw keys stand after the
        // arrow. The giving back itself is not simulated, only shown by printing the keys
        // unchanged.
        w::keycap(sim(copy, keys));
        w::keycap(key);
        w::label("→", Family::Proportional, 14, theme::colour(Palette::muted));
        w::label(keys, Family::Bold, 15, theme::colour(Palette::accent));
    });
}

}  // namespace

std::span<const SpellingRow> spelling_rows() { return SPELLING_ROWS; }

// The index counts from zero. A disabled row keeps its stored value: with spell_check off, rows 1
// to 5 are all disabled even if auto_restore is on, and they return with their old settings when
// spell_check is turned on. An index beyond the table gives false.
bool spelling_row_enabled(std::size_t index, const Config& live, Method method) {
    switch (index) {
    case 0: return true;
    case 1: return live.spell_check;
    case 2: case 3: case 4: case 5: return live.spell_check && live.auto_restore;
    case 6: return method == Method::Telex;
    case 7: return method == Method::Telex && live.w_as_u;
    default: return false;
    }
}

// Works on a copy, so nothing forced here reaches the settings. Flags the row does not list stay
// as the user has them: the auto_restore row lists none, so its example changes with its own
// switch, while the coffee row forces both flags it needs.
std::string spelling_example(const Config& live, const SpellingRow& row) {
    // Telex whatever the user types, so that the English words read as English keys.
    Config config = live;
    config.method = Method::Telex;
    // The list has a fixed size and its unused slots are null, so each pointer is tested before
    // use.
    for (bool Config::*flag : row.forced)
        if (flag) config.*flag = true;
    std::string keys(row.keys);
    // Restoring happens when a word ends. Without a closing space the last word, such as photo in
    // "wow data photo", would still count as being typed. The defer_w row leaves this off because
    // its keys already end in a space.
    if (row.add_space) keys += ' ';
    return sim(config, keys);
}

void rules(SettingsApp& app) {
    // The copy keeps the method and the tone style steady for the whole frame, while the switches
    // below write through the reference.
    const Config copy = app.settings.config;
    Config& live = app.settings.config;
    const bool vni = copy.method == Method::Vni;

    const char* tone_keys = vni ? "hoa2 khoe3 thuy3" : "hoaf khoer thuyr";
    // Both cards type the same keys, each with its own style set in a private copy, so the results
    // differ only by where the tone stands. The return value tells whether the card was clicked.
    auto tone_card = [&](ToneStyle style, std::string_view title, std::string_view description) {
        Config styled = copy;
        styled.tone_style = style;
        return w::option_card(copy.tone_style == style, title, description, sim(styled, tone_keys));
    };
    std::optional<ToneStyle> chosen;
    w::columns(
        [&] {
            if (tone_card(ToneStyle::Traditional, "Kiểu cũ", "Dấu đặt ở nguyên âm đầu của oa, oe, uy."))
                chosen = ToneStyle::Traditional;
        },
        [&] {
            if (tone_card(ToneStyle::Modern, "Kiểu mới", "Dấu đặt ở nguyên âm sau của oa, oe, uy."))
                chosen = ToneStyle::Modern;
        });
    // The cards were drawn from the copy, so the new style shows as selected from the next frame
    // on.
    if (chosen) live.tone_style = *chosen;
    w::space(6);
    w::muted("Khi vần có phụ âm cuối, hai kiểu giống nhau: hoàn, toán, khuyến.");

    w::section("Chính tả");
    w::card([&] { spelling_card(live, copy.method); });

    w::section("Khi gõ");
    w::card([&] {
        w::toggle_row("Viết hoa chữ đầu câu",
                      "Sau dấu chấm, chấm hỏi, chấm than và dấu cách, chữ cái tiếp theo được viết hoa.",
                      live.auto_capitalize);
        w::space(6);
        // Typed in small letters, with a full stop and a space before the second sentence, so any
        // capital in the result comes from the option. The flag is forced on, and the example
        // shows it even when the switch is off.
        const char* sentence = vni ? "xin chao2. to6i d9i" : "xin chaof. tooi ddi";
        w::example(sentence, sim_with(copy, {&Config::auto_capitalize}, sentence));
        w::divider();

        w::toggle_row("Bấm rồi thả Control để gõ nguyên văn một từ",
                      "Đang gõ dở thì từ đó trở về đúng các phím đã gõ; chưa gõ gì thì từ tiếp theo "
                      "giữ nguyên phím. Gõ nhanh một từ tiếng Anh mà không phải tắt tiếng Việt. Bấm "
                      "Control kèm phím khác (phím tắt) thì không tính.",
                      live.ctrl_verbatim);
        w::space(6);
        give_back(copy, vni ? "the6" : "these", "Control");
        w::divider();

        // This switch is kept in app.settings and not in Config, the only thing sim() is given
        // besides the keys, so it has no engine example.
        w::toggle_row("Sửa tiếp từ cũ sau khi click (thử nghiệm)",
                      "Click chuột hoặc dùng phím mũi tên tới cuối một từ đã gõ, rồi gõ tiếp: dấu "
                      "được thêm vào từ đó (click sau \"viêt\" rồi gõ j ra \"việt\"). Lurvin đọc chữ "
                      "trước con trỏ qua quyền Trợ năng; ứng dụng không cho đọc thì gõ như bình "
                      "thường.",
                      app.settings.reedit_word);
        w::divider();

        w::toggle_row("Bấm Esc để trả lại phím đã gõ",
                      "Đang gõ dở một từ mà bấm Esc thì từ đó trở về đúng các phím đã gõ. Bấm Esc "
                      "lần nữa để dùng Esc như bình thường.",
                      live.esc_restore);
        w::space(6);
        give_back(copy, vni ? "vie6t5" : "vieetj", "Esc");
    });
}

}  // namespace lurvin_settings::pages
