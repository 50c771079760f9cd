#pragma once
// What the update and about pages show, apart from the drawing (which is pages::updates and
// pages::about).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/updater.hpp"

namespace lurvin_settings::pages {

// The state lines of the update page for one state of the release check.
struct UpdateView {
    enum class Line : std::uint8_t { Hint, Spinner, UpToDate, Available, Failed };
    Line line = Line::Hint;
    std::string text;
    std::string notes;          // the release notes, trimmed; empty: no notes box
    bool check_enabled = true;  // the check button
    bool operator==(const UpdateView&) const = default;
};
UpdateView update_view(const updater::UpdateState& state);

// The release notes as the notes box draws them: a line per line of the text, each wrapped at
// `width` in the notes' font, and none longer than a few hundred bytes; the first `max_lines`.
std::vector<std::string_view> note_lines(std::string_view notes, float width,
                                         std::size_t max_lines = SIZE_MAX);
// All of them, wrapped again only when the notes, the width or the font changed since the last
// call; valid until the next.
const std::vector<std::string_view>& wrapped_notes(std::string_view notes, float width);

// The download-page row's description.
std::string download_description();

// The state lines under the version row.
void update_status(SettingsApp& app);

inline constexpr std::string_view AUTHOR = "Nhóm tác giả Lurvin";
// The about page's line under the name: the language the typing engine is written in.
std::string about_subtitle();
std::string version_line();  // "Phiên bản 0.8.0"

}  // namespace lurvin_settings::pages
