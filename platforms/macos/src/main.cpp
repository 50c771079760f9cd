// `lurvin` on a machine without macOS: the input method runs as it would on a Mac, on a simulated
// login session with one text editor in front. Each line read from standard input is typed into
// the editor as keys of a US keyboard (printable ASCII only), and the editor's text is printed
// after it. The program ends at the end of the input.

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "lurvin_app/app/app.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_app/sim/session.hpp"
#include "lurvin_core/text.hpp"
#include "lurvin_prefs/process.hpp"

namespace {

using namespace lurvin_app;

constexpr std::int32_t EDITOR = 500;

// What the program may read of the environment, handed on to the simulated session.
constexpr const char* PASSED_ON[] = {"HOME",
                                     "LURVIN_DEBUG",
                                     "LURVIN_SELECT_DELETE",
                                     "LURVIN_TYPETEST_CASES",
                                     "LURVIN_TYPETEST_ROUNDS",
                                     "LURVIN_TYPETEST_STALL"};

sim::Session::Options session_options() {
    sim::Session::Options options;
    options.virtual_time = false;
    if (const auto exe = lurvin_prefs::process::current_exe()) options.executable = exe->string();
    for (const char* name : PASSED_ON) {
        if (const char* value = std::getenv(name)) options.environment[name] = value;
    }
    return options;
}

std::string editor_text(sim::Session& session) {
    const auto text = platform::from_utf16(session.field(EDITOR).text());
    return text ? lurvin_core::text::to_utf8(*text) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    app::tap::Statics statics;  // outlives the session's threads
    sim::Session session(session_options());

    sim::AppSpec editor;
    editor.pid = EDITOR;
    editor.bundle_identifier = "com.example.TextEditor";
    editor.name = "TextEditor";
    editor.executable = "/Applications/TextEditor.app/Contents/MacOS/TextEditor";
    session.add_app(editor);
    if (const auto exe = session.executable_path()) {
        const auto settings = exe->substr(0, exe->rfind('/') + 1) + "lurvin-settings";
        if (::access(settings.c_str(), X_OK) == 0) session.add_executable(settings);
    }
    // No one can click an alert here: each is closed with its first button, and shown.
    session.set_alert_answer([](const platform::Alert& alert) {
        std::cerr << "[" << alert.message << "] " << alert.informative << "\n";
        return platform::alert_first_button;
    });

    // The keyboard starts once start-up is done and the run loop runs.
    std::thread keyboard;
    session.dispatch_async_main([&] {
        keyboard = std::thread([&session] {
            std::string line;
            while (std::getline(std::cin, line)) {
                session.type(std::u16string(line.begin(), line.end()));
                std::cout << editor_text(session) << std::endl;
            }
            session.terminate();
        });
    });
    const int status = app::run(session, statics, args);
    statics.STOP_WATCH = true;
    if (keyboard.joinable() && std::cin.eof()) keyboard.join();
    // As on the Mac, the process ends with its tap, watcher and log threads still running: they
    // must not see the session or the statics torn down under them. Only the log is finished,
    // so that no line already sent is lost.
    if (auto* log = debug::LOG.load(std::memory_order_acquire)) log->close();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
