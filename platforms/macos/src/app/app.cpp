// Start-up in its fixed order, and the run loop.

#include "lurvin_app/app/app.hpp"

#include <cstdio>

#include "lurvin_app/app/target.hpp"
#include "lurvin_app/app/typetest.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_prefs/autostart.hpp"
#include "lurvin_prefs/engine.hpp"

namespace lurvin_app::app {
namespace {

constexpr std::int64_t ACTIVATION_POLICY_ACCESSORY = 1;  // no Dock icon, no application menu
// User-initiated, allowing idle system sleep, combined with latency-critical: every key of the
// session waits on this program.
constexpr std::uint64_t ACTIVITY_OPTIONS = 0x00EFFFFFull | 0xFF00000000ull;

// Gives nothing for a missing path, a path without a slash, or a file directly under the root, so
// start() then skips the removal of old executables.
std::optional<std::string> folder_of(const std::optional<std::string>& path) {
    if (!path) return std::nullopt;
    const auto slash = path->rfind('/');
    if (slash == std::string::npos || slash == 0) return std::nullopt;
    return path->substr(0, slash);
}

}  // namespace

// The first --typetest decides, and whatever argument follows it becomes the target, even one that
// looks like another option. As the last argument it turns the test on and leaves the target as
// constructed.
TestRequest parse_args(std::span<const std::string> args) {
    TestRequest request;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--typetest") continue;
        request.on = true;
        if (i + 1 < args.size()) request.target = args[i + 1];
        break;
    }
    return request;
}

// Null comes back in two ways that run() tells apart by the error text: a call off the main thread
// fills it in, while a refused lock leaves it alone because an alert has already been shown.
std::unique_ptr<Running> start(platform::Platform& platform, tap::Statics& statics,
                               std::span<const std::string> args, Hooks hooks,
                               std::string* error) {
    if (!platform.is_main_thread()) {
        if (error) *error = "Lurvin phải chạy trên luồng chính";
        return nullptr;
    }
    const auto test = parse_args(args);
    platform.set_activation_policy(ACTIVATION_POLICY_ACCESSORY);

    lurvin_prefs::engine::LockFailure lock_failure;
    // Taken before the steps that touch the log, the old executables and the autostart entry, so a
    // second instance returns without changing what the first one uses.
    auto lock = lurvin_prefs::engine::acquire_lock(&lock_failure);
    if (!lock) {
        // A lock file that cannot be opened would otherwise keep Lurvin from ever starting
        // while it claims to be running already.
        if (lock_failure.error && !lock_failure.held) {
            alert(platform, "Lurvin không mở được tệp khoá",
                  lock_failure.path.string() + ": " + lock_failure.error.message());
        } else {
            alert(platform, "Lurvin đang chạy rồi",
                  "Xem biểu tượng V/E trên thanh menu, góc trên bên phải màn hình.");
        }
        return nullptr;
    }
    // Only the instance that holds the lock may empty the log: the one already running is
    // still writing to it, a self-test's verdicts among its lines.
    if (test.on || platform.environment("LURVIN_DEBUG")) (void)debug::enable(platform);
    platform.begin_activity(ACTIVITY_OPTIONS, "Bộ gõ cần xử lý phím ngay");

    const auto executable = platform.executable_path();
    if (const auto folder = folder_of(executable)) {
        lurvin_prefs::engine::imp::remove_old_executables(*folder);
    }
    if (executable) {
        lurvin_prefs::autostart::imp::repair(lurvin_prefs::autostart::imp::plist_path(), *executable);
    }
    // Presence alone counts: LURVIN_SELECT_DELETE=0 turns this on as well.
    statics.SELECT_DELETE = platform.environment("LURVIN_SELECT_DELETE").has_value();

    auto target = std::make_unique<Target>(platform, statics, hooks);
    platform.set_delegate(target.get());

    Settings settings = Settings::reload().value_or(Settings{});
    // Set before tap::start, so that the tap has somewhere to send an action from its first key
    // on. The callback captures just the action number and finds the App anew at each call.
    statics.POST_ACTION = [](std::uint32_t action) {
        with_app([action](App& app) { app.hotkey_action(action); });
    };
    tap::apply(statics, settings, lurvin_prefs::apps::AppOverrides{});
    const bool trusted = platform.ax_is_trusted(false);
    // Without the permission the tap is not tried here; App::tick() starts it once the permission
    // has been granted, so start-up goes on either way.
    const bool tap_started = trusted && tap::start(platform, statics);
    debug::log("Lurvin 0.8.0 khởi động, quyền Trợ năng: {}, tap: {}", trusted, tap_started);

    auto menu = menu::build(platform, target.get());
    // The settings move into the App here, so tap::apply has to use them before this line. The App
    // keeps a raw pointer to the target, and both with_app calls below need APP.app to be filled.
    APP.app.emplace(App{platform, statics, target.get(), std::move(settings), menu, {}, {}, {}, 0});
    with_app([](App& app) { app.app_activated(); });
    with_app([](App& app) { app.update_menu(); });

    // These registrations hold a raw pointer to the target, which the Running returned below owns;
    // the caller must keep that object for as long as callbacks may come.
    platform.timer_schedule(1.0, target.get(), "tick:", true);
    platform.timer_schedule(0.5, target.get(), "remindGrant:", false);
    platform.timer_schedule(30.0, target.get(), "firstUpdateCheck:", false);
    if (!test.on) platform.timer_schedule(3.0, target.get(), "checkOtherIme:", false);
    platform.observe(platform::Notification::application_activated, target.get(), "appActivated:");
    platform.observe(platform::Notification::input_source_changed, target.get(),
                     "inputSourceChanged:");

    // The lock moves along, so it stays held for the lifetime of Running rather than ending with
    // this function.
    return std::make_unique<Running>(std::move(*lock), std::move(target), test);
}

// Exit code 1 means the call came off the main thread. A refused lock, whether held elsewhere or
// impossible to open, gives 0, and otherwise 0 follows the end of the main loop.
int run(platform::Platform& platform, tap::Statics& statics, std::span<const std::string> args,
        Hooks hooks) {
    std::string error;
    const auto running = start(platform, statics, args, hooks, &error);
    if (!running) {
        if (error.empty()) return 0;  // another instance runs; the user has been told
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (running->test().on) {
        // The self-test needs a running tap. Without one it is only logged as impossible, and the
        // program carries on into the main loop as usual.
        if (!statics.TAP.load()) {
            debug::log("TEST không chạy được: chưa có quyền Trợ năng");
        } else {
            lurvin_core::config::Config config;
            // Copied out, so that the self-test starts after with_app has returned and keeps no
            // reference into the App.
            with_app([&](App& app) { config = app.settings.config; });
            if (hooks.start_typetest) {
                hooks.start_typetest(config, running->test().target);
            } else {
                (void)typetest::start(platform, statics, config, running->test().target,
                                      &running->target());
            }
        }
    }
    platform.run_main_loop();
    return 0;
}

Running::Running(lurvin_prefs::engine::LockFile lock, std::unique_ptr<Target> target,
                 TestRequest test)
    : lock_(std::move(lock)), target_(std::move(target)), test_(std::move(test)) {}

// A destructor's body runs before the members are destroyed, so the App goes while the target it
// points to still exists; the target and the lock follow.
Running::~Running() {
    // Nothing may reach the App through a target that is about to go.
    APP.app.reset();
    // Lowered with the App gone, so a later start() in the same process does not inherit a raised
    // flag.
    APP.borrowed = false;
}

}  // namespace lurvin_app::app
