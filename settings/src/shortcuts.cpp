/*
 * Manages the table of abbreviations and draws its page: a form to add or change an entry, the
 * searchable list, and import and export as text. The functions that change or export the table
 * take it by reference and return a Status, a success flag with a message, which the drawing code
 * stores in the app to show under the form or the exchange card. The list keeps two caches between
 * frames, ROWS for row heights and FOUND for search results, so that a long table stays quick to
 * draw. Edits and deletions clicked in the list are carried out after its loop has ended.
 */
#include "lurvin_settings/shortcuts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <system_error>

#include "lurvin_core/text.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_prefs/fileio.hpp"
#include "lurvin_prefs/macros.hpp"
#include "lurvin_prefs/settings.hpp"
#include "lurvin_settings/pages.hpp"
#include "lurvin_settings/text_box.hpp"
#include "lurvin_settings/widgets.hpp"

namespace lurvin_settings::shortcuts {

namespace w = widgets;
namespace text = lurvin_core::text;
using lurvin_core::config::Config;
using lurvin_core::macros::Pair;
using theme::Family;
using theme::Palette;

namespace {

// Used here only to word key_message(). Keys are judged by lurvin_core::macros::is_valid_key, so
// changing this number alone changes no rule.
constexpr std::size_t MAX_KEY = 32;

// Works on decoded characters, so a space of several bytes is cut as a whole. The result is a view
// into the caller's string and must not outlive it; a string of nothing but white space comes back
// empty.
std::u32string_view trim(std::u32string_view s) {
    using lurvin_core::unicode::is_white_space;
    while (!s.empty() && is_white_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_white_space(s.back())) s.remove_suffix(1);
    return s;
}

// The decoded string is a temporary that lives to the end of the full expression, long enough for
// the view that trim returns.
std::string trim(std::string_view s) { return text::to_utf8(trim(text::from_utf8(s))); }

std::string quoted(const std::u32string& key) { return "\"" + text::to_utf8(key) + "\""; }

std::string key_message() {
    return "Từ viết tắt chỉ gồm chữ cái, tối đa " + std::to_string(MAX_KEY) +
           " chữ (vd. vn, ko, đc).";
}

std::string missing_file() {
    return "Chưa có tệp " + std::string(FILE_NAME) + ". Đặt tệp vào thư mục cài đặt rồi bấm lại.";
}

std::string unreadable_file(const std::error_code& error) {
    const std::string said = "Không đọc được tệp " + std::string(FILE_NAME) + " (" + error.message() + ").";
    // Saving as UTF-8 would not make a file smaller.
    if (error == std::errc::file_too_large) return said;
    return said + " Tệp phải lưu dạng UTF-8 (Notepad: Save As, Encoding: UTF-8).";
}

// The first half of the pair tells success from failure and picks the colour; the second is the
// message. No status draws nothing and takes no room.
void status_line(const StatusLine& status) {
    if (!status) return;
    w::space(4);
    w::status_dot(status->first ? Palette::success : Palette::warning, status->second);
}

// A status line, or its room while there is none, so that the first status of a click on the
// table does not push the rows down under the pointer.
void status_slot(const StatusLine& status) {
    if (status) return status_line(status);
    w::space(4);
    ImGui::Dummy(ImVec2(0, w::status_height("", w::available_width())));
}

void separator() { w::divider(); }

}  // namespace

// --- The exchange text ------------------------------------------------------------------

Status import(Macros& table, std::string_view text_in) {
    // If no pair can be read the table is left alone, even if there were invalid lines. Otherwise
    // the message tells the pairs read from the keys that were new: five lines of which two bring
    // new keys read as 5 and 2.
    const Read read = read_list(text_in);
    if (read.pairs.empty()) return {false, "Không đọc được mục nào. Mỗi dòng: viết tắt: cụm từ."};
    const std::size_t added = merge(table, read.pairs);
    std::string message = "Đã đọc " + std::to_string(read.pairs.size()) + " mục (" +
                          std::to_string(added) + " mục mới)";
    if (read.invalid > 0)
        message += ", bỏ qua " + std::to_string(read.invalid) + " dòng không hợp lệ";
    return {true, message + "."};
}

// --- The form and the table -------------------------------------------------------------

Status save_entry(Macros& table, std::string& key, std::string& phrase) {
    // Typing " VN " gives the key "vn". Both fields keep what was typed when the entry is refused,
    // so that the user can correct it; they are cleared only after a success.
    const std::u32string abbreviation = lurvin_core::unicode::to_lower(trim(text::from_utf8(key)));
    const std::u32string full = lurvin_prefs::macros::clean_phrase(text::from_utf8(phrase));
    const bool valid = lurvin_core::macros::is_valid_key(abbreviation);
    // With both fields wrong the message is about the key; the missing phrase is named only once
    // the key is valid.
    if (full.empty()) return {false, valid ? "Chưa nhập cụm từ đầy đủ." : key_message()};
    if (!valid) return {false, key_message()};
    // Has to be looked up before the merge, after which the key would be found in either case and
    // the message could not tell a change from an addition.
    const bool existed = table.expand(abbreviation).has_value();
    merge(table, {{abbreviation, full}});
    key.clear();
    phrase.clear();
    return {true, std::string(existed ? "Đã sửa " : "Đã thêm ") + quoted(abbreviation) + "."};
}

// Only fills the form and leaves the table alone. The entry is replaced when the form is saved
// under the same key; under another key the save makes a separate entry.
Status edit_request(const Pair& entry, std::string& key, std::string& phrase) {
    key = text::to_utf8(entry.key);
    phrase = text::to_utf8(entry.text);
    return {true, "Sửa ở ô phía trên rồi bấm Lưu."};
}

// Copies every other pair into a new table and puts that in place of the old one. The key is still
// read for the message after the assignment, so it must not refer into the table itself; list()
// passes the key of a copy. An unknown key leaves the entries as they were and gives the same
// message.
Status remove(Macros& table, const std::u32string& key) {
    Macros rest;
    for (const Pair& pair : table.pairs())
        if (pair.key != key) rest.insert(pair.key, pair.text);
    table = rest;
    return {true, "Đã xoá " + quoted(key) + "."};
}

// The search text is trimmed and lower-cased once here, so that testing many entries does not
// repeat it. A search of blanks counts as empty.
Filter::Filter(std::string_view search)
    : lower_(lurvin_core::unicode::to_lower(trim(text::from_utf8(search)))) {}

// An empty filter accepts the entry without spending time on lower-casing its phrase.
bool Filter::matches(const Pair& entry) const {
    return lower_.empty() || matches(entry, lurvin_core::unicode::to_lower(entry.text));
}

// Expects lower_text to be lower-cased already. The key is compared as it stands, which works for
// keys stored in lower case, as save_entry() does. A hit in either the key or the phrase is
// enough.
bool Filter::matches(const Pair& entry, std::u32string_view lower_text) const {
    return entry.key.find(lower_) != std::u32string::npos ||
           lower_text.find(lower_) != std::u32string_view::npos;
}

// Prepares the filter anew on each call; for a whole table it is cheaper to build one Filter and
// reuse it, as shown_entries() does.
bool matches(const Pair& entry, std::string_view search) { return Filter(search).matches(entry); }

// --- Copy and the file ------------------------------------------------------------------

Status copied(const Macros& table) {
    return {true, "Đã sao chép " + std::to_string(table.size()) + " mục."};
}

// The exchange file sits beside the settings file. There is no path when the settings file is
// unknown or is a bare name without a folder, and callers turn that into a message.
std::optional<std::filesystem::path> exchange_path(
    const std::optional<std::filesystem::path>& settings_file) {
    if (!settings_file || !settings_file->has_parent_path()) return std::nullopt;
    return settings_file->parent_path() / FILE_NAME;
}

std::string file_label(const std::optional<std::filesystem::path>& file) {
    if (!file) return std::string(FILE_NAME);
    // The trip through the decoder and back means that the label is text written by to_utf8, not
    // the raw bytes of the path.
    return text::to_utf8(text::from_utf8(file->string()));
}

Status import_file(Macros& table, const std::optional<std::filesystem::path>& file) {
    if (!file) return {false, missing_file()};
    std::error_code error;
    const auto kind = std::filesystem::status(*file, error).type();
    // Tested before the error code, because status() may report a missing file through both, and a
    // missing file has a message of its own.
    if (kind == std::filesystem::file_type::not_found) return {false, missing_file()};
    if (error) return {false, unreadable_file(error)};
    // A pipe or a device in its place would block the window on the read.
    if (kind == std::filesystem::file_type::directory)
        return {false, unreadable_file(std::make_error_code(std::errc::is_a_directory))};
    if (kind != std::filesystem::file_type::regular)
        return {false, unreadable_file(std::make_error_code(std::errc::invalid_argument))};
    const auto bytes = lurvin_prefs::fileio::read_file(*file, error);
    if (!bytes) {
        // The file can vanish between the check of its kind and the read, so a missing file is
        // handled here too.
        if (error == std::errc::no_such_file_or_directory) return {false, missing_file()};
        return {false, unreadable_file(error)};
    }
    // A NUL byte is valid UTF-8 but no text: UTF-16 without a byte-order mark looks like that.
    if (!text::is_valid_utf8(*bytes) || bytes->find('\0') != std::string::npos)
        return {false, unreadable_file(std::make_error_code(std::errc::illegal_byte_sequence))};
    return import(table, *bytes);
}

Status export_file(const Macros& table, const std::optional<std::filesystem::path>& file,
                   const std::function<void(const std::filesystem::path&)>& show_folder) {
    if (!file) return {false, "Không tìm thấy thư mục cài đặt."};
    // An error code converts to true when it holds an error. In that case the function returns
    // before the folder is opened.
    if (const std::error_code error =
            lurvin_prefs::fileio::write_file_atomic(*file, lurvin_prefs::macros::to_list(table)))
        return {false, "Không lưu được tệp: " + error.message()};
    show_folder(file->parent_path());
    return {true, "Đã lưu " + std::to_string(table.size()) + " mục vào " + std::string(FILE_NAME) + "."};
}

// --- Drawing ----------------------------------------------------------------------------

bool input(const char* id, std::string& value, const char* hint, float width) {
    ImGui::PushFont(theme::font(Family::Proportional, 14));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(10, 8));
    // FLT_MAX, zero and negative widths all mean the rest of the row, and never less than zero.
    const float shown = width == FLT_MAX || width <= 0 ? std::max(0.f, w::available_width()) : width;
    // The 16 is the vertical padding pushed above, 8 over the text and 8 below it. Change them
    // together.
    w::place(shown, ImGui::GetFontSize() + 16);
    ImGui::SetNextItemWidth(shown);
    // The field has to stay the last ImGui item made here, since add_form() asks about the last
    // item as soon as this returns.
    const bool changed = text_box::line(id, value, hint);
    ImGui::PopStyleVar();
    ImGui::PopFont();
    return changed;
}

namespace {

void switch_card(SettingsApp& app) {
    Config& config = app.settings.config;
    w::card([&] {
        w::toggle_row("Bật gõ tắt",
                      "Gõ từ viết tắt rồi dấu cách, dấu câu hoặc Enter để thay bằng cụm từ đầy đủ.",
                      config.use_macros);
        // How the case of the abbreviation carries over, typed by the engine.
        Config demo = config;
        // The sample uses a table with a single entry and has the feature switched on, so it looks
        // the same whatever the user's table and switch say.
        demo.macros = Macros();
        demo.macros.insert(U"vn", U"Việt Nam");
        demo.use_macros = true;
        w::row([&] {
            for (const char* word : {"vn", "Vn", "VN"}) {
                // The space after the word is what makes the engine replace it, as "vn" alone
                // would still be waiting for more letters. It is trimmed off again for display.
                std::string result = pages::sim(demo, std::string(word) + " ");
                result = text::to_utf8(trim(text::from_utf8(result)));
                w::column([&] { w::example(word, result); });
                w::space(12);
            }
        });
        w::muted("Từ viết tắt không phân biệt chữ hoa; gõ chữ hoa thì cụm từ được viết hoa theo.");
    });
}

void add_form(SettingsApp& app) {
    bool submit = false;
    w::row([&] {
        input("##macro-key", app.macro_key, "viết tắt (vd. vn)", 150);
        w::label("→", Family::Proportional, 15, theme::colour(Palette::muted));
        input("##macro-phrase", app.macro_phrase, "cụm từ đầy đủ (vd. Việt Nam)",
              std::max(w::available_width() - 110, 160.f));
        // Enter ends the editing of a one-line field; only the phrase field submits with it.
        submit = ImGui::IsItemDeactivated() &&
                 (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter)) ||
                  ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter)));
        // The button is drawn even when Enter has already submitted; a short-circuiting "or" would
        // leave it out of that frame.
        submit |= w::primary_button("Lưu").clicked;
    });
    if (submit)
        app.macro_status = save_entry(app.settings.config.macros, app.macro_key, app.macro_phrase);
    // Comes after the save, so the outcome appears in the same frame as the click.
    status_slot(app.macro_status);
}

// The height each shown row (with the divider above it) took when it was last drawn. Rows out
// of sight are not drawn, only stepped over by this height; one never drawn is taken to be as
// high as the last row drawn. Only the GUI thread draws.
struct RowHeights {
    // Indexed by position among the rows shown, not by entry, with 0 for a row not drawn yet.
    // After a new search a position may hold another entry, and its height is corrected when it is
    // next drawn.
    std::vector<float> of;
    float usual = 0;
    // The width the heights were measured at; list() discards them all when it changes.
    float width = 0;
};
RowHeights ROWS;

// The entries a search shows, worked out again only when the table or the search text changes,
// and the phrases lower-cased once per table: doing both in every frame made a search in a long
// table stutter. Holding the table keeps its list alive, so that a new list can never be taken
// for it at the same address.
struct Found {
    Macros table;
    std::optional<std::string> search;  // none: nothing worked out for `table` yet
    std::u32string lower;               // the phrases lower-cased one after another, once searched
    std::vector<std::size_t> lower_end; // where each phrase ends in `lower`
    std::vector<std::size_t> shown;     // indices of the entries shown
};
Found FOUND;

// The returned reference points into FOUND and holds until the next call.
const std::vector<std::size_t>& shown_entries(const Macros& table, const std::string& search) {
    // A different list drops everything, the lower-cased phrases included, and leaves the search
    // unset.
    if (!FOUND.table.shares_list_with(table)) FOUND = Found{table, std::nullopt, {}, {}, {}};
    // An unset search equals no string, not even an empty one, so a fresh table is worked out even
    // when nothing is searched for.
    if (FOUND.search == search) return FOUND.shown;
    FOUND.search = search;
    FOUND.shown.clear();
    const Filter filter(search);
    const auto pairs = table.pairs();
    // The phrases are lower-cased at the first real search and kept for later ones, so a table
    // that is never searched costs nothing here.
    if (!filter.empty() && FOUND.lower_end.empty()) {
        std::size_t length = 0;
        for (const Pair& pair : pairs) length += pair.text.size();
        FOUND.lower.reserve(length);
        FOUND.lower_end.reserve(pairs.size());
        for (const Pair& pair : pairs) {
            FOUND.lower += lurvin_core::unicode::to_lower(pair.text);
            // The end is taken from the text as built, not added up from the phrase lengths, so it
            // stays right if lower-casing changes a length.
            FOUND.lower_end.push_back(FOUND.lower.size());
        }
    }
    // Taken after the loop above, since appending may move the characters that a view points at.
    const std::u32string_view lower = FOUND.lower;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (filter.empty()) {
            FOUND.shown.push_back(i);
            continue;
        }
        // A phrase starts where the one before it ends. The phrases "ab" and "cde" are stored as
        // "abcde" with the ends 2 and 5, so entry 1 is the 3 characters from position 2. Cutting
        // it out keeps a search from matching across two phrases.
        const std::size_t start = i == 0 ? 0 : FOUND.lower_end[i - 1];
        if (filter.matches(pairs[i], lower.substr(start, FOUND.lower_end[i] - start)))
            FOUND.shown.push_back(i);
    }
    return FOUND.shown;
}

void list(SettingsApp& app) {
    Macros& table = app.settings.config.macros;
    if (table.empty()) {
        w::muted("Chưa có mục nào. Thêm ở trên, hoặc dán cả danh sách ở phần Nhập / xuất.");
        return;
    }
    // A filter set while the field was shown must stay clearable once deletions bring the
    // table under the size that shows the field, or after it matches nothing.
    if (table.size() >= SEARCH_FROM || !app.macro_search.empty()) {
        input("##macro-search", app.macro_search, "Tìm...", FLT_MAX);
        w::space(6);
    }
    // Copies of the clicked entry, acted on after the loop. Removing an entry inside it would
    // replace the list that the loop and its references are still using.
    std::optional<Pair> edit, drop;
    const ImRect visible = ImGui::GetCurrentWindow()->ClipRect;
    const float width = w::available_width();
    if (ROWS.width != width) ROWS = RowHeights{{}, 0, width};  // wrapping changes with the width
    std::size_t shown = 0;
    for (const std::size_t at : shown_entries(table, app.macro_search)) {
        const Pair& entry = table.pairs()[at];
        const std::size_t index = at + 1;
        // Grown before the reference below is taken, because growing may move the heights.
        if (ROWS.of.size() <= shown) ROWS.of.resize(shown + 1, 0);
        float& height = ROWS.of[shown];
        const float top = ImGui::GetCursorScreenPos().y;
        // A height of 0 means unknown. Until a row has been measured there is no guess either, so
        // the first row is drawn wherever it lies.
        const float guess = height > 0 ? height : ROWS.usual;
        // Steps over rows wholly above or below the visible area. With a guess of 40, a row at
        // -100 ends at -60 and is skipped when the area starts at 0; one at -30 ends at 10 and is
        // drawn.
        if (guess > 0 && (top + guess < visible.Min.y || top > visible.Max.y)) {
            w::space(guess);
            ++shown;
            continue;
        }
        // Drawn after the top was noted, so the divider counts towards the height of this row.
        if (shown > 0) separator();
        ++shown;
        // The buttons bear the same labels in each row, so ImGui needs an id per row to tell them
        // apart. The place in the table serves, as it does not depend on which rows are skipped.
        ImGui::PushID(static_cast<int>(index));
        w::split_row(
            150,
            [&] {
                w::row(
                    [&] {
                        w::keycap(text::to_utf8(entry.key));
                        w::label("→", Family::Proportional, 14, theme::colour(Palette::muted));
                        w::label(text::to_utf8(entry.text), Family::Proportional, 14,
                                 theme::colour(Palette::text));
                    },
                    -1, true);
            },
            [&] {
                if (w::secondary_button("Xoá").clicked) drop = entry;
                if (w::secondary_button("Sửa").clicked) edit = entry;
            });
        ImGui::PopID();
        // From the top of this row to the top of the next, as the layout will step it.
        height = ImGui::GetCursorScreenPos().y - top;
        ROWS.usual = height;
    }
    // Rows that were stepped over are counted too, so scrolling does not bring up this message.
    if (shown == 0) w::muted("Không có mục nào khớp.");
    // The form lies above the list and is already drawn, so its new text and the status show in
    // the next frame.
    if (edit) app.macro_status = edit_request(*edit, app.macro_key, app.macro_phrase);
    if (drop) app.macro_status = remove(table, drop->key);
}

void import_export(SettingsApp& app) {
    Macros& table = app.settings.config.macros;
    // Worked out in every frame. If there is no path, the row still shows the bare file name and
    // both buttons answer with a message.
    const auto file = exchange_path(lurvin_prefs::settings::Settings::path());
    w::split_row(
        220,
        [] {
            w::setting_row("Sao chép cả bảng",
                           "Mỗi dòng một mục, dạng \"viết tắt: cụm từ\". Dán vào máy khác ở ô bên dưới.");
        },
        [&] {
            if (w::secondary_button("Sao chép").clicked) {
                // The same text that the export writes to the file.
                ImGui::SetClipboardText(lurvin_prefs::macros::to_list(table).c_str());
                app.macro_io_status = copied(table);
            }
        });
    separator();
    w::split_row(
        220, [&] { w::setting_row("Tệp gõ tắt", file_label(file)); },
        [&] {
            if (w::secondary_button("Nhập từ tệp").clicked)
                app.macro_io_status = import_file(table, file);
            if (w::secondary_button("Xuất ra tệp").clicked)
                app.macro_io_status = export_file(table, file, [&](const std::filesystem::path& folder) {
                    pages::open_folder(folder);
                });
        });
    separator();
    w::title("Dán danh sách", 14);
    w::muted("Mỗi dòng một mục: viết tắt, rồi dấu hai chấm (hoặc Tab, dấu =), rồi cụm từ. Mục trùng "
             "từ viết tắt sẽ thay mục cũ.");
    w::space(6);
    text_box::draw("##macro-paste", app.macro_paste, "vn: Việt Nam\nko: không\nđc: được", 4);
    w::space(6);
    // A box with nothing but white space counts as empty and leaves the button disabled.
    const bool has_text = !trim(app.macro_paste).empty();
    ImGui::BeginDisabled(!has_text);
    const bool add = w::primary_button("Thêm vào bảng").clicked;
    ImGui::EndDisabled();
    if (add && has_text) {
        // The text is taken out before the import, so the box ends up empty whatever the outcome.
        // The clear is needed because a string that was moved from may hold anything.
        const std::string pasted = std::move(app.macro_paste);
        app.macro_paste.clear();
        app.macro_io_status = import(table, pasted);
    }
    status_line(app.macro_io_status);
}

}  // namespace

void page(SettingsApp& app) {
    // Kept to compare at the end: an entry added or removed during this frame alters the height of
    // the cards, which w::rows_moved() is told about. A changed phrase leaves the count alone.
    const std::size_t entries = app.settings.config.macros.size();
    switch_card(app);
    w::section("Thêm gõ tắt");
    w::card([&] { add_form(app); });
    // Counted again after the form, so an entry just saved is included; a deletion in the list
    // below shows here in the next frame.
    w::section("Bảng gõ tắt (" + std::to_string(app.settings.config.macros.size()) + ")");
    w::card([&] { list(app); });
    w::section("Nhập / xuất");
    w::card([&] { import_export(app); });
    w::section("Gõ thử");
    w::card([&] { pages::playground(app); });
    if (app.settings.config.macros.size() != entries) w::rows_moved();
}

}  // namespace lurvin_settings::shortcuts
