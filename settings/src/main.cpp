// lurvin-settings: the settings window, or with --check-update the background release check.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lurvin_core/text.hpp"
#include "lurvin_prefs/engine.hpp"
#include "lurvin_prefs/fileio.hpp"
#include "lurvin_settings/icon.hpp"
#include "lurvin_settings/lib.hpp"
#include "lurvin_settings/shell.hpp"
#include "lurvin_settings/start.hpp"
#include "lurvin_settings/theme.hpp"
#include "lurvin_settings/updater.hpp"

using namespace lurvin_settings;

// Clean-up and the release check come first, and the window is created only if the check does not
// end the program.
int main(int argc, char** argv) {
    lurvin_prefs::fileio::survive_file_size_limit();
    lurvin_prefs::remove_old_executables();
    // Skips the program name; min keeps the range valid when argc is 0.
    const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);

    // The background check shows a window only for a newer release.
    auto check = updater::startup_check(args);
    if (check.quit) return EXIT_SUCCESS;
    // A release that was found makes the update page the default that choose_page receives.
    const Page start_page = check.release ? Page::Update : Page::Overview;
    const start::Choice choice = start::choose_page(args, start_page);

    std::optional<std::string> height_text;
    if (const char* value = std::getenv("LURVIN_SCREENSHOT_HEIGHT");
        value && lurvin_core::text::is_valid_utf8(value))
        height_text = value;

    shell::WindowOptions options;
    options.title = "Lurvin — Cài đặt";
    options.width = 940;
    options.height = start::start_height(height_text);
    options.min_width = 820;
    options.min_height = 600;
    // The pixels live in a function-local static, so this pointer stays valid until the program
    // ends.
    options.icon_rgba = icon::pixels().data();
    options.icon_size = icon::SIZE;

    // The function captures main's locals by reference, which holds because they outlive the call
    // to run. It moves the release out of check, so it can hand it over only once.
    auto error = shell::run(options, [&]() -> shell::FrameFn {
        theme::install();
        // Held by the returned frame function, which keeps the app alive for as long as frames are
        // drawn.
        auto app = std::make_shared<SettingsApp>(choice.page, choice.doc, std::move(check.release));
        return [app](const shell::Frame& frame, shell::Commands& commands) {
            app->update(frame, commands);
        };
    });
    if (error) {
        std::fprintf(stderr, "%s\n", error->c_str());
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
