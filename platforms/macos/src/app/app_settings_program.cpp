// Starting the settings program, which lies beside this one: the window, its update and feedback
// pages, and the background release check.

#include <algorithm>
#include <string>
#include <vector>

#include "lurvin_app/app/app.hpp"

namespace lurvin_app::app {
namespace {

constexpr std::string_view SETTINGS_PROGRAM = "lurvin-settings";
constexpr std::string_view CHECK_UPDATE = "--check-update";
// NSApplicationActivateAllWindows | NSApplicationActivateIgnoringOtherApps
constexpr std::uint64_t ACTIVATE_ALL_WINDOWS_IGNORING_OTHERS = 3;

std::optional<std::string> program_beside(const std::optional<std::string>& own) {
    if (!own) return std::nullopt;
    const auto slash = own->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return own->substr(0, slash + 1) + std::string(SETTINGS_PROGRAM);
}

}  // namespace

void App::open_settings(const std::vector<std::string>& args) {
    const bool background = std::find(args.begin(), args.end(), CHECK_UPDATE) != args.end();

    if (!background && settings_child) {
        const auto pid = settings_child->pid;
        if (platform.child_try_wait(pid) == platform::ChildStatus::running) {
            // One window at a time: it comes to the front and stays on the page it shows.
            if (platform.running_application(pid)) {
                (void)platform.activate_application(pid, ACTIVATE_ALL_WINDOWS_IGNORING_OTHERS);
            }
            return;
        }
        settings_child.reset();
    }

    const auto path = program_beside(platform.executable_path());
    if (path) {
        if (background) {
            // Nobody tracks a background check; it opens its own window when it finds a release.
            (void)start_detached(platform, *path, args);
            return;
        }
        if (const auto pid = platform.spawn(*path, args)) {
            settings_child = SettingsChild{*pid};
            return;
        }
    }
    if (!background) {
        alert(platform, "Không tìm thấy lurvin-settings",
              "File lurvin-settings phải nằm cạnh lurvin (trong Lurvin.app/Contents/MacOS).");
    }
}

}  // namespace lurvin_app::app
