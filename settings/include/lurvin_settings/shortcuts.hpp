#pragma once
// The text-expansion page of the settings window: the switch, the add/edit form, the table
// with search and deletion, and the exchange of the whole table as text (clipboard, the file
// go-tat.txt in the settings folder, a pasted list).
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lurvin_core/macros.hpp"
#include "lurvin_prefs/macros.hpp"
#include "lurvin_settings/lib.hpp"

namespace lurvin_settings::shortcuts {

using lurvin_core::macros::Macros;
using Status = std::pair<bool, std::string>;  // ok flag, text
using lurvin_prefs::macros::Pairs;

inline constexpr std::string_view FILE_NAME = "go-tat.txt";

// The page body, below the page header.
void page(SettingsApp& app);

// A single-line text field at size 14 with the hint shown while empty; an infinite width
// fills the row. True when the text changed.
bool input(const char* id, std::string& text, const char* hint, float width);

// --- The exchange text ------------------------------------------------------------------

// The reader of the exchange text and the merge of its pairs into the table live with the
// writer, in the preferences library.
using Read = lurvin_prefs::macros::ListRead;
using lurvin_prefs::macros::merge;
using lurvin_prefs::macros::read_list;

// Reads an exchange text into the table; the status line of the import/export card.
Status import(Macros& table, std::string_view text);

// --- The form and the table -------------------------------------------------------------

// The form's submission: the entry is saved and the fields emptied, or the fields keep their
// text and the status says why not.
Status save_entry(Macros& table, std::string& key, std::string& phrase);
// "Sửa": the entry into the form; the table stays as it is.
Status edit_request(const lurvin_core::macros::Pair& entry, std::string& key, std::string& phrase);
// "Xoá": the table without that abbreviation.
Status remove(Macros& table, const std::u32string& key);

// Whether an entry is shown for the search text (case-insensitive, in abbreviation or phrase).
bool matches(const lurvin_core::macros::Pair& entry, std::string_view search);
// The same test with the search text prepared once for a whole table.
class Filter {
public:
    explicit Filter(std::string_view search);
    bool empty() const { return lower_.empty(); }
    bool matches(const lurvin_core::macros::Pair& entry) const;
    // The same with the entry's phrase already lower-cased; a search text is set.
    bool matches(const lurvin_core::macros::Pair& entry, std::u32string_view lower_text) const;

private:
    std::u32string lower_;
};
// Entries from which the search field shows; it also shows while a search text is set.
inline constexpr std::size_t SEARCH_FROM = 9;

// --- Copy and the file ------------------------------------------------------------------

Status copied(const Macros& table);
// go-tat.txt beside the settings file; none without a settings file or a folder for it.
std::optional<std::filesystem::path> exchange_path(const std::optional<std::filesystem::path>& settings_file);
// The description of the file row: the path, or just the file name without one.
std::string file_label(const std::optional<std::filesystem::path>& file);
Status import_file(Macros& table, const std::optional<std::filesystem::path>& file);
// Writes the table; on success `show_folder` gets the folder that holds the file.
Status export_file(const Macros& table, const std::optional<std::filesystem::path>& file,
                   const std::function<void(const std::filesystem::path&)>& show_folder);

}  // namespace lurvin_settings::shortcuts
