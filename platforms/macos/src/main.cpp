// `lurvin` on a machine without macOS: the input method runs as it would on a Mac, on a simulated
// login session with a text editor and a few other applications. From a terminal, keys go in one
// by one and the screen shows the session; otherwise each line read is typed followed by Return
// and that line of the editor is printed. With --typetest, the self-test's verdicts are printed.

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "lurvin_app/app/app.hpp"
#include "lurvin_app/console/console.hpp"
#include "lurvin_app/console/front.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_app/sim/session.hpp"
#include "lurvin_prefs/fileio.hpp"
#include "lurvin_prefs/process.hpp"

namespace {

using namespace lurvin_app;

// What the program may read of the environment, handed on to the simulated session.
constexpr const char* PASSED_ON[] = {"HOME",
                                     "LURVIN_DEBUG",
                                     "LURVIN_SELECT_DELETE",
                                     "LURVIN_TYPETEST_CASES",
                                     "LURVIN_TYPETEST_ROUNDS",
                                     "LURVIN_TYPETEST_STALL"};

// The self-test only waits for its own delays: the session runs it on a clock of its own that
// jumps to the next timer or sleeper once every thread waits. Keys from a person, and the
// settings window, live in real time.
sim::Session::Options session_options(bool test) {
    sim::Session::Options options;
    options.virtual_time = test;
    options.event_history = 0;
    if (const auto exe = lurvin_prefs::process::current_exe()) options.executable = exe->string();
    for (const char* name : PASSED_ON) {
        if (const char* value = std::getenv(name)) options.environment[name] = value;
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    lurvin_prefs::fileio::survive_file_size_limit();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const bool test = app::parse_args(args).on;
    const bool keys = !test && ::isatty(STDIN_FILENO);
    app::tap::Statics statics;  // outlives the session's threads
    sim::Session session(session_options(test));

    console::add_apps(session);
    if (const auto exe = session.executable_path()) {
        const auto settings = exe->substr(0, exe->rfind('/') + 1) + "lurvin-settings";
        if (::access(settings.c_str(), X_OK) == 0) session.add_executable(settings);
    }
    // While the terminal front end runs, an alert stays open on its screen until the user
    // answers it. Otherwise no one can: each is closed with its first button, and shown. So it
    // goes at start-up too, before the front end runs (another instance holds the lock).
    std::atomic<bool> answering = false;
    session.set_alert_answer([&answering](const platform::Alert& alert) -> std::optional<std::int32_t> {
        if (answering) return std::nullopt;
        std::cerr << "[" << alert.message << "] " << alert.informative << "\n";
        return platform::alert_first_button;
    });

    // The front end starts once start-up is done and the run loop runs.
    int test_status = 1;  // the test never ran
    std::atomic<bool> front_done = false;
    std::thread front;
    session.dispatch_async_main([&] {
        front = std::thread([&] {
            if (test) {
                const auto home = session.environment("HOME").value_or("");
                test_status = console::typetest(session, debug::path(home), std::cout);
            } else if (keys) {
                answering = true;
                console::interactive(session, STDIN_FILENO, STDOUT_FILENO);
                answering = false;
            } else {
                console::lines(session, std::cin, std::cout, std::cerr);
            }
            front_done = true;
            session.terminate();
        });
    });
    const int status = app::run(session, statics, args);
    statics.STOP_WATCH = true;
    // The terminal front end always comes back once the session has ended; the lines may still
    // wait for standard input.
    if (front.joinable() && (keys || test || front_done)) front.join();
    // As on the Mac, the process ends with its tap, watcher and log threads still running: they
    // must not see the session or the statics torn down under them. Only the log is finished,
    // so that no line already sent is lost.
    if (auto* log = debug::LOG.load(std::memory_order_acquire)) log->close();
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(test ? test_status : status);
}
