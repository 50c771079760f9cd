#pragma once
// The decisions of one frame of the settings window, apart from the drawing: when to scan and
// refresh, what to adopt, when to save, the screenshot mode, the footer, starting the input
// method.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/shell.hpp"
#include "lurvin_settings/theme.hpp"

namespace lurvin_settings::frame {

inline constexpr double SCAN_EVERY = 10.0;
inline constexpr double REFRESH_EVERY = 1.0;
inline constexpr double SAVED_NOTE_FOR = 2.5;
inline constexpr double REPAINT_AFTER = 0.5;
// The picture is asked for in the eleventh frame, when ten are complete.
inline constexpr std::uint64_t SCREENSHOT_FRAME = 10;

// Never done, or at least `every` seconds ago.
bool due(std::optional<double> last, double now, double every);

// Takes what the file gave when it differs from what the window holds; true when it did.
bool adopt(lurvin_prefs::settings::Settings& live,
           const std::optional<lurvin_prefs::settings::Settings>& read);

// What the frame's controls are compared with at its end.
struct Snapshot {
    lurvin_prefs::settings::Settings settings;
    bool autostart = false;
};

// The scan for other input methods, the one-second refresh and the reload on a press, then
// the snapshot.
Snapshot upkeep(SettingsApp& app, double now, bool pointer_pressed);

// The save and the start-at-login switch when the frame changed them.
void finish(SettingsApp& app, const Snapshot& before, double now);

// The screenshot mode: with a picture in the frame, write it to `path` and close; otherwise
// ask for one when ten frames are complete, and keep frames coming meanwhile.
void screenshot(const std::optional<std::string>& path, const shell::Frame& frame,
                shell::Commands& commands);
// A binary PPM of the picture, alpha dropped.
std::string ppm(const shell::Image& image);

// The sidebar's status lines, lowest first.
struct FooterLine {
    theme::Palette colour;
    std::string_view text;
    bool operator==(const FooterLine&) const = default;
};
std::vector<FooterLine> footer(const SettingsApp& app, double now);

// How the input method is started: "open -n X.app" when it lies in X.app/Contents/MacOS,
// else the executable itself.
struct Launch {
    std::string program;
    std::vector<std::string> args;
    bool operator==(const Launch&) const = default;
};
Launch launch_command(const std::filesystem::path& exe);

}  // namespace lurvin_settings::frame
