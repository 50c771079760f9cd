#pragma once
// Inside of the simulated session, shared by its two source files. Everything is guarded by
// `mu`; `cv` announces every change a waiting thread could care about.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::platform {

struct TapPort {
    std::uint64_t mask = 0;
    TapCallback callback;
    bool enabled = true;
    bool valid = true;
    RunLoop* loop = nullptr;
};

struct RunLoop {
    std::thread::id owner;
    std::deque<std::pair<TapPort*, Event>> queue;
    bool running = false;
    bool stop = false;
    bool busy = false;
};

}  // namespace lurvin_app::platform

namespace lurvin_app::sim {

using std::chrono::nanoseconds;

// A thread the session knows. A tracked thread (started through thread_spawn) counts as running
// until it parks in a platform wait; whoever ends the wait counts it as running again before
// waking it, so "no tracked thread running" is a reliable sign that the world is idle.
struct ThreadRec {
    std::string name;
    bool tracked = false;
    bool parked = false;
    std::optional<nanoseconds> sleep_until;
    std::condition_variable* parked_on = nullptr;
    std::optional<std::int32_t> waiting_child;
    std::optional<std::uint32_t> qos;
};

struct AppRec {
    AppSpec spec;
    TextField field;
    std::deque<platform::Event> received;
    std::optional<nanoseconds> last_key;
    bool manual_accessibility = false;
    bool enhanced_ui = false;
};

struct TimerRec {
    nanoseconds fire_at{0};
    nanoseconds interval{0};
    bool repeats = false;
    platform::Target* target = nullptr;
    std::string selector;
    std::uint64_t seq = 0;
};

struct ObserverRec {
    platform::Notification notification;
    platform::Target* target = nullptr;
    std::string selector;
};

struct SourceRec {
    platform::InputSource source;
    bool enabled = true;
};

struct StatusRec {
    StatusItemState state;
    bool has_button = true;
};

struct Session::State {
    Options options;
    mutable std::mutex mu;
    std::condition_variable cv;
    std::thread::id main_id = std::this_thread::get_id();
    std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now();
    nanoseconds clock{0};
    bool shutting_down = false;

    // Threads, the main queue, timers.
    std::map<std::thread::id, ThreadRec> threads;
    int running = 0;
    int live_spawned = 0;
    bool spawn_fails = false;
    std::deque<std::function<void()>> main_queue;
    bool main_held = false;
    std::map<std::uint32_t, TimerRec> timers;
    std::uint32_t next_timer = 1;
    std::uint64_t timer_seq = 0;
    bool terminated = false;
    int alert_depth = 0;
    std::optional<std::int32_t> alert_answer;
    std::vector<platform::Alert> alerts;
    std::function<std::optional<std::int32_t>(const platform::Alert&)> alert_handler;

    // Events and applications.
    std::vector<std::unique_ptr<platform::TapPort>> taps;
    std::map<std::thread::id, std::unique_ptr<platform::RunLoop>> loops;
    std::uint32_t key_downs = 0;
    bool secure_input = false;
    std::int32_t secure_pid = 0;
    std::set<std::int64_t> held_modifiers;
    bool caps_lock = false;
    std::deque<platform::Event> tap_posted;
    std::map<std::int32_t, AppRec> apps;
    std::optional<std::int32_t> front;
    bool trusted = true;
    int prompts = 0;
    std::map<std::uint64_t, float> timeouts;
    std::vector<SourceRec> sources;
    std::size_t current_source = 0;
    std::vector<ObserverRec> observers;

    // Application shell and processes.
    std::int64_t activation_policy = 0;
    int activations = 0;
    platform::Target* delegate = nullptr;
    bool status_button_missing = false;
    std::vector<StatusRec> status_items;  // handle id - 1
    std::vector<std::vector<platform::MenuItem>> menus;
    std::vector<bool> menu_autoenables;
    std::vector<MenuItemState> items;
    std::vector<ImageState> images;
    std::vector<std::string> windows;  // titles; a text view's handle is its window's index + 1
    std::set<std::string> executables;
    std::map<std::int32_t, ChildState> children;
    std::int32_t next_child = 20000;

    // ---- Helpers; the caller holds `mu`.
    bool virtual_time() const { return options.virtual_time; }
    nanoseconds now_locked() const;
    ThreadRec& self();
    void park(std::unique_lock<std::mutex>& lock, ThreadRec& rec);
    void unpark(ThreadRec& rec);
    bool wait_quiet(std::unique_lock<std::mutex>& lock, bool main_queue_counts);
    std::optional<nanoseconds> next_sleeper() const;
    std::optional<nanoseconds> next_timer_due() const;
    void wake_sleepers();
    bool fire_due_timer(std::unique_lock<std::mutex>& lock);
    bool loops_idle() const;
    void deliver(std::int32_t pid, platform::Event event);
    void remember(std::deque<platform::Event>& history, const platform::Event& event) const;
    void to_tap(std::unique_lock<std::mutex>& lock, platform::TapPort* tap, platform::Event event);
    void notify_observers(platform::Notification notification);
    platform::TapPort* active_tap(std::uint32_t type) const;
    AppRec* app(std::int32_t pid);
};

}  // namespace lurvin_app::sim
