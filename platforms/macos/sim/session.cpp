// The simulated session's clock, threads, main queue, timers, alerts and child processes.

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "session_state.hpp"

namespace lurvin_app::sim {
namespace {

// How long a test may wait, in real time, for the session's threads to go idle before it
// carries on anyway: long enough for a loaded machine, short enough to fail visibly.
constexpr auto kQuietLimit = std::chrono::seconds(5);

}  // namespace

// ---- State helpers.

nanoseconds Session::State::now_locked() const {
    // In real time this is the steady time since `origin`, so adding `origin` to a timer's
    // `fire_at` gives back a point on the steady clock, as `run_main_loop` does.
    if (virtual_time()) return clock;
    return std::chrono::duration_cast<nanoseconds>(std::chrono::steady_clock::now() - origin);
}

// Creates an empty record for a thread seen for the first time, so even a lookup can change
// `threads` and needs the lock.
ThreadRec& Session::State::self() { return threads[std::this_thread::get_id()]; }

// Marks the calling thread idle and blocks it until `unpark` or shutdown. The waker puts `running`
// back, not the woken thread: otherwise `wait_quiet` could see a count of zero between the wake-up
// and the thread's next step.
void Session::State::park(std::unique_lock<std::mutex>& lock, ThreadRec& rec) {
    rec.parked = true;
    if (rec.tracked) --running;
    cv.notify_all();
    cv.wait(lock, [&] { return !rec.parked || shutting_down; });
    // Still parked here means that shutdown ended the wait and nobody called `unpark`, so the
    // thread counts itself as running again.
    if (rec.parked) {
        rec.parked = false;
        if (rec.tracked) ++running;
    }
}

// Needs the lock. The `parked` check makes a second call harmless: `running` goes up once for each
// time the thread was parked.
void Session::State::unpark(ThreadRec& rec) {
    if (rec.parked) {
        rec.parked = false;
        if (rec.tracked) ++running;
    }
    cv.notify_all();
}

// Returns false when the limit passes first. With `main_queue_counts`, queued work also ends the
// wait, so the main thread can serve it while other threads are still busy.
bool Session::State::wait_quiet(std::unique_lock<std::mutex>& lock, bool main_queue_counts) {
    return cv.wait_for(lock, kQuietLimit, [&] {
        return running == 0 || shutting_down || (main_queue_counts && !main_queue.empty());
    });
}

std::optional<nanoseconds> Session::State::next_sleeper() const {
    std::optional<nanoseconds> next;
    for (const auto& [id, rec] : threads) {
        // A woken thread keeps its `sleep_until` until it gets to run again; the `parked` check
        // leaves it out meanwhile.
        if (rec.parked && rec.sleep_until && (!next || *rec.sleep_until < *next)) {
            next = rec.sleep_until;
        }
    }
    return next;
}

std::optional<nanoseconds> Session::State::next_timer_due() const {
    std::optional<nanoseconds> next;
    for (const auto& [id, t] : timers) {
        if (!next || t.fire_at < *next) next = t.fire_at;
    }
    return next;
}

void Session::State::wake_sleepers() {
    for (auto& [id, rec] : threads) {
        if (rec.parked && rec.sleep_until && *rec.sleep_until <= clock) unpark(rec);
    }
}

// ---- Construction.

Session::Session() : Session(Options{}) {}

Session::Session(Options options) : s_(std::make_unique<State>()) {
    s_->options = std::move(options);
    // Read from the stored options, because the parameter has just been moved from.
    s_->trusted = s_->options.trusted;
    s_->sources.push_back({{"com.apple.keylayout.US", "U.S.", true, "TISTypeKeyboardLayout"}, true});
    s_->sources.push_back({{"com.apple.inputmethod.VietnameseSimpleTelex", "Vietnamese Simple Telex",
                            true, "TISTypeKeyboardInputMode"},
                           true});
}

Session::~Session() {
    std::unique_lock lock(s_->mu);
    s_->shutting_down = true;
    for (auto& [id, loop] : s_->loops) loop->stop = true;
    for (auto& [id, rec] : s_->threads) {
        // A thread inside `wait` blocks on the program's own condition variable, which the notify
        // on `cv` below does not reach.
        if (rec.parked_on) rec.parked_on->notify_all();
    }
    s_->cv.notify_all();
    // Threads the program started end when their waits give up; the state must outlive them.
    if (!s_->cv.wait_for(lock, kQuietLimit, [&] { return s_->live_spawned == 0; })) {
        lock.unlock();
        (void)s_.release();  // a thread is still inside the session: never free it under it
    }
}

// ---- Clock and sleeps.

std::chrono::nanoseconds Session::now() {
    std::lock_guard lock(s_->mu);
    return s_->now_locked();
}

void Session::sleep_for(std::chrono::nanoseconds duration) {
    if (duration.count() <= 0) return;
    if (!s_->virtual_time()) {
        std::this_thread::sleep_for(duration);  // resumes after signals for the rest of the time
        return;
    }
    std::unique_lock lock(s_->mu);
    if (s_->shutting_down) return;
    if (std::this_thread::get_id() == s_->main_id) {
        // The main thread is blocked: time passes for everybody else, timers wait for it.
        const auto target = s_->clock + duration;
        for (;;) {
            // Queued main work does not cut this wait short, because the blocked main thread could
            // not run it.
            s_->wait_quiet(lock, false);
            const auto next = s_->next_sleeper();
            // A sleeper due exactly at `target` still wakes. If main sleeps 100 ms while a thread
            // sleeps 30 ms at a time, the clock stops at 30, 60 and 90, letting the thread run
            // each time, and then goes to 100.
            if (!next || *next > target || s_->shutting_down) break;
            s_->clock = std::max(s_->clock, *next);
            s_->wake_sleepers();
        }
        s_->clock = std::max(s_->clock, target);
        return;
    }
    auto& rec = s_->self();
    // The deadline is absolute, so the loop below can park again after an early wake-up without
    // sleeping longer in total.
    rec.sleep_until = s_->clock + duration;
    while (!s_->shutting_down && s_->clock < *rec.sleep_until) s_->park(lock, rec);
    // Left set, it would make `next_sleeper` take a later park for some other reason as a sleep.
    rec.sleep_until.reset();
}

// ---- Driving the main thread in virtual time.

void Session::settle() {
    // Takes one piece of work per pass and then waits for quiet again, since that work may have
    // woken threads or queued more.
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(s_->mu);
            // While main is held, queued work must not end the wait, as it will not be run here.
            s_->wait_quiet(lock, !s_->main_held);
            if (s_->main_queue.empty() || s_->shutting_down || s_->main_held) return;
            work = std::move(s_->main_queue.front());
            s_->main_queue.pop_front();
        }
        // Runs after the lock is released, so the work may call the session.
        work();
    }
}

void Session::hold_main(bool held) {
    std::lock_guard lock(s_->mu);
    s_->main_held = held;
    s_->cv.notify_all();
}

// Fires the earliest due timer, if any; returns whether one fired. Called with the lock held,
// returns with it held.
bool Session::State::fire_due_timer(std::unique_lock<std::mutex>& lock) {
    auto& s = *this;
    const auto now = s.now_locked();
    auto due = s.timers.end();
    for (auto it = s.timers.begin(); it != s.timers.end(); ++it) {
        if (it->second.fire_at > now) continue;
        // Timers due at the same instant fire in the order they were scheduled, by `seq`.
        if (due == s.timers.end() || std::tie(it->second.fire_at, it->second.seq) <
                                         std::tie(due->second.fire_at, due->second.seq)) {
            due = it;
        }
    }
    if (due == s.timers.end()) return false;
    // Copied out because the record may be erased below, or invalidated by another thread once the
    // lock is released.
    auto* target = due->second.target;
    auto selector = due->second.selector;
    // With an interval of 10 ms, due at 10 and now 35, `fire_at` moves through 20 and 30 to 40 and
    // the target is called once. The check for a positive interval keeps the catch-up loop from
    // running forever.
    if (due->second.repeats && due->second.interval.count() > 0) {
        // A late repeating timer fires once and keeps its rhythm.
        while (due->second.fire_at <= now) due->second.fire_at += due->second.interval;
    } else {
        // Erased before the call, so the target no longer finds its own one-shot timer among the
        // pending ones.
        s.timers.erase(due);
    }
    // The target may schedule or invalidate timers, which takes this lock.
    lock.unlock();
    if (target) target->perform(selector, platform::Sender{});
    lock.lock();
    return true;
}

void Session::run_for(std::chrono::nanoseconds duration) {
    nanoseconds target;
    {
        std::lock_guard lock(s_->mu);
        target = s_->clock + duration;
    }
    for (;;) {
        // Settling first lets threads and queued work register their new sleeps and timers before
        // the next moment is chosen.
        settle();
        std::unique_lock lock(s_->mu);
        if (s_->shutting_down) return;
        auto next = s_->next_sleeper();
        const auto timer = s_->next_timer_due();
        if (timer && (!next || *timer < *next)) next = timer;
        if (!next || *next > target) {
            // The clock may already be past `target` if a timer's target slept on the main thread;
            // `max` keeps it from going back.
            s_->clock = std::max(s_->clock, target);
            return;
        }
        // An overdue timer leaves the clock where it is. With sleepers and timers due at the same
        // moment, the sleepers are woken first, then one timer fires per pass, with a `settle` in
        // between.
        s_->clock = std::max(s_->clock, *next);
        s_->wake_sleepers();
        s_->fire_due_timer(lock);
    }
}

std::size_t Session::timers_pending() const {
    std::lock_guard lock(s_->mu);
    return s_->timers.size();
}

// ---- Main run loop, timers, main queue.

bool Session::is_main_thread() { return std::this_thread::get_id() == s_->main_id; }

void Session::run_main_loop() {
    if (s_->virtual_time()) {
        for (;;) {
            settle();
            std::unique_lock lock(s_->mu);
            if (s_->terminated || s_->shutting_down) return;
            auto next = s_->next_sleeper();
            const auto timer = s_->next_timer_due();
            if (timer && (!next || *timer < *next)) next = timer;
            if (next) {
                // An overdue timer gives a step of zero, and `run_for(0)` still fires it, because
                // it handles everything due up to and including its target.
                const auto step = std::max(*next - s_->clock, nanoseconds(0));
                lock.unlock();
                run_for(step);
                continue;
            }
            // With no sleeper or timer there is no moment to jump to, so this blocks in real time
            // until another thread brings work or ends the loop.
            s_->cv.wait(lock, [&] {
                return s_->terminated || s_->shutting_down || !s_->main_queue.empty() ||
                       !s_->timers.empty();
            });
        }
    }
    std::unique_lock lock(s_->mu);
    while (!s_->terminated && !s_->shutting_down) {
        // Queued work goes before due timers, one piece per pass, so `terminated` is checked
        // between pieces.
        if (!s_->main_queue.empty()) {
            auto work = std::move(s_->main_queue.front());
            s_->main_queue.pop_front();
            lock.unlock();
            work();
            lock.lock();
            continue;
        }
        if (s_->fire_due_timer(lock)) continue;
        if (const auto due = s_->next_timer_due()) {
            // Needs no predicate: any wake-up goes round the loop and looks at everything again.
            // `timer_schedule` notifies, so a new, earlier timer shortens this wait.
            s_->cv.wait_until(lock, s_->origin + *due);
        } else {
            s_->cv.wait(lock);
        }
    }
}

platform::Timer Session::timer_schedule(double seconds, platform::Target* target,
                                        std::string_view selector, bool repeats) {
    std::lock_guard lock(s_->mu);
    // Zero and negative delays become 0.1 ms, which also keeps the interval of a repeating timer
    // above zero.
    const auto interval = std::chrono::duration_cast<nanoseconds>(
        std::chrono::duration<double>(std::max(seconds, 0.0001)));
    const auto id = s_->next_timer++;
    s_->timers[id] = TimerRec{s_->now_locked() + interval, interval, repeats, target,
                              std::string(selector), ++s_->timer_seq};
    s_->cv.notify_all();
    return {id};
}

// An unknown or already fired id does nothing. A call that `fire_due_timer` has already taken out
// still goes ahead.
void Session::timer_invalidate(platform::Timer timer) {
    std::lock_guard lock(s_->mu);
    s_->timers.erase(timer.id);
}

void Session::dispatch_async_main(std::function<void()> work) {
    std::lock_guard lock(s_->mu);
    if (s_->shutting_down) return;
    s_->main_queue.push_back(std::move(work));
    s_->cv.notify_all();
}

void Session::dispatch_sync_main(std::function<void()> work) {
    // Queueing from the main thread would make it wait for itself.
    if (is_main_thread()) {
        work();
        return;
    }
    std::unique_lock lock(s_->mu);
    if (s_->shutting_down) return;
    auto& rec = s_->self();
    bool done = false;
    s_->main_queue.push_back([this, &work, &done, &rec] {
        work();
        std::lock_guard inner(s_->mu);
        // Set under the lock before the wake-up, so the caller's loop finds it true. The loop
        // parks again if something else woke it.
        done = true;
        s_->unpark(rec);
    });
    s_->cv.notify_all();
    while (!done && !s_->shutting_down) s_->park(lock, rec);
}

// ---- Alerts.

std::int32_t Session::alert_run(const platform::Alert& alert) {
    std::unique_lock lock(s_->mu);
    s_->alerts.push_back(alert);
    // The handler is copied under the lock and called without it, so it may use the session. An
    // answer means the alert never counts as open.
    if (auto handler = s_->alert_handler) {
        lock.unlock();
        if (auto answer = handler(alert)) return *answer;
        lock.lock();
    }
    // A modal session: the main queue and, in real time, the timers go on while it is open.
    ++s_->alert_depth;
    // Drops an answer given before this alert opened, which would otherwise close it at once.
    s_->alert_answer.reset();
    s_->cv.notify_all();
    for (;;) {
        if (s_->alert_answer || s_->shutting_down) {
            // Shutdown without an answer counts as pressing the first button.
            const auto answer = s_->alert_answer.value_or(platform::alert_first_button);
            // Work run from this loop may open another alert inside this one; clearing the answer
            // lets it close just the inner alert.
            s_->alert_answer.reset();
            --s_->alert_depth;
            return answer;
        }
        if (!s_->main_queue.empty()) {
            auto work = std::move(s_->main_queue.front());
            s_->main_queue.pop_front();
            lock.unlock();
            work();
            lock.lock();
            continue;
        }
        if (!s_->virtual_time() && s_->fire_due_timer(lock)) continue;
        // The short limit brings the loop back to check for timers that have come due, as the wait
        // does not look at their times.
        s_->cv.wait_for(lock, std::chrono::milliseconds(50));
    }
}

std::vector<platform::Alert> Session::alerts() const {
    std::lock_guard lock(s_->mu);
    return s_->alerts;
}

bool Session::alert_open() const {
    std::lock_guard lock(s_->mu);
    return s_->alert_depth > 0;
}

void Session::answer_alert(std::int32_t response) {
    std::lock_guard lock(s_->mu);
    s_->alert_answer = response;
    s_->cv.notify_all();
}

void Session::set_alert_answer(
    std::function<std::optional<std::int32_t>(const platform::Alert&)> fn) {
    std::lock_guard lock(s_->mu);
    s_->alert_handler = std::move(fn);
}

// ---- Threads.

bool Session::thread_spawn(std::string name, std::function<void()> body) {
    std::lock_guard lock(s_->mu);
    if (s_->spawn_fails || s_->shutting_down) return false;
    try {
        // The new thread's first step waits for this lock, so it is known (and counted as
        // running) before it runs.
        std::thread thread([this, name, body = std::move(body)] {
            { std::lock_guard start(s_->mu); }
            // Linux allows 15 bytes and a terminator for a thread name; the record keeps the full
            // name.
            if (!name.empty()) pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            body();
            // The record and both counts change under one lock, so `wait_quiet` and the destructor
            // see the thread either alive or gone.
            std::lock_guard end(s_->mu);
            s_->threads.erase(std::this_thread::get_id());
            --s_->running;
            --s_->live_spawned;
            s_->cv.notify_all();
        });
        auto& rec = s_->threads[thread.get_id()];
        // Clears whatever an earlier thread with the same, reused id left behind.
        rec = ThreadRec{};
        rec.name = std::move(name);
        rec.tracked = true;
        ++s_->running;
        ++s_->live_spawned;
        // Must come after `get_id`, since a detached `std::thread` no longer has the id. The
        // destructor waits on `live_spawned` instead of joining.
        thread.detach();
    } catch (const std::system_error&) {
        // The constructor throws before the record or the counts are touched, so there is nothing
        // to undo.
        return false;
    }
    return true;
}

void Session::thread_set_qos_self(std::uint32_t qos_class, int) {
    std::lock_guard lock(s_->mu);
    s_->self().qos = qos_class;
}

std::vector<std::string> Session::thread_names() const {
    std::lock_guard lock(s_->mu);
    std::vector<std::string> names;
    for (const auto& [id, rec] : s_->threads) {
        // Leaves out threads that have a record only because `self` made one, such as the main
        // thread.
        if (rec.tracked) names.push_back(rec.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::uint32_t> Session::thread_qos(const std::string& name) const {
    std::lock_guard lock(s_->mu);
    for (const auto& [id, rec] : s_->threads) {
        if (rec.tracked && rec.name == name) return rec.qos;
    }
    return std::nullopt;
}

void Session::set_thread_spawn_fails(bool fails) {
    std::lock_guard lock(s_->mu);
    s_->spawn_fails = fails;
}

// The caller holds its own mutex while this takes the session's, so session code must not take a
// program mutex while holding `mu`. It can return without a `notify`, so callers must check their
// condition again.
void Session::wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock) {
    ThreadRec* rec;
    {
        std::lock_guard guard(s_->mu);
        if (s_->shutting_down) return;
        rec = &s_->self();
        // Counted idle before blocking. The caller's mutex is still held until `cv.wait` releases
        // it, so a change made under that mutex cannot slip in between.
        rec->parked = true;
        rec->parked_on = &cv;
        if (rec->tracked) --s_->running;
        s_->cv.notify_all();
    }
    cv.wait(lock);
    std::lock_guard guard(s_->mu);
    // Still parked means the wake-up did not come through `notify`, so the thread restores the
    // count itself.
    if (rec->parked) {
        rec->parked = false;
        if (rec->tracked) ++s_->running;
    }
    rec->parked_on = nullptr;
}

void Session::notify(std::condition_variable& cv) {
    {
        std::lock_guard guard(s_->mu);
        for (auto& [id, rec] : s_->threads) {
            // Waiters are counted as running before they are really woken; otherwise virtual time
            // could move on while they were still waking. All waiters on `cv` are released, not
            // just one.
            if (rec.parked && rec.parked_on == &cv) s_->unpark(rec);
        }
    }
    cv.notify_all();
}

// ---- Processes and the environment.

std::int32_t Session::own_pid() { return s_->options.pid; }

std::optional<std::string> Session::executable_path() { return s_->options.executable; }

std::optional<std::string> Session::environment(std::string_view name) {
    std::lock_guard lock(s_->mu);
    const auto it = s_->options.environment.find(std::string(name));
    if (it == s_->options.environment.end()) return std::nullopt;
    return it->second;
}

void Session::set_environment(const std::string& name, std::optional<std::string> value) {
    std::lock_guard lock(s_->mu);
    if (value) {
        s_->options.environment[name] = *value;
    } else {
        s_->options.environment.erase(name);
    }
}

void Session::add_executable(const std::string& path) {
    std::lock_guard lock(s_->mu);
    s_->executables.insert(path);
}

std::optional<std::int32_t> Session::spawn(const std::string& path,
                                           const std::vector<std::string>& args) {
    std::lock_guard lock(s_->mu);
    // No real process starts: a path must have been registered with `add_executable`, and the
    // child stays running until `end_child`.
    if (!s_->executables.contains(path)) return std::nullopt;
    const auto pid = s_->next_child++;
    s_->children[pid] = ChildState{path, args, true, false};
    return pid;
}

platform::ChildStatus Session::child_try_wait(std::int32_t pid) {
    std::lock_guard lock(s_->mu);
    const auto it = s_->children.find(pid);
    // An exit is reported once. After `end_child` the first call gives `exited` and the next gives
    // `failed`, as for an unknown pid.
    if (it == s_->children.end() || it->second.collected) return platform::ChildStatus::failed;
    if (it->second.running) return platform::ChildStatus::running;
    it->second.collected = true;
    return platform::ChildStatus::exited;
}

void Session::child_wait(std::int32_t pid) {
    std::unique_lock lock(s_->mu);
    auto& rec = s_->self();
    // Lets `end_child` find this thread by the pid it waits for.
    rec.waiting_child = pid;
    for (;;) {
        // Looked up again on each pass, because `park` gives up the lock and the children may
        // change meanwhile.
        const auto it = s_->children.find(pid);
        if (it == s_->children.end() || !it->second.running || s_->shutting_down) break;
        s_->park(lock, rec);
    }
    rec.waiting_child.reset();
    if (auto it = s_->children.find(pid); it != s_->children.end()) it->second.collected = true;
}

std::vector<std::pair<std::int32_t, ChildState>> Session::children() const {
    std::lock_guard lock(s_->mu);
    return {s_->children.begin(), s_->children.end()};
}

void Session::end_child(std::int32_t pid) {
    std::lock_guard lock(s_->mu);
    // Cleared before the waiters are released under the same lock, so `child_wait` finds the child
    // ended when it looks again.
    if (auto it = s_->children.find(pid); it != s_->children.end()) it->second.running = false;
    for (auto& [id, rec] : s_->threads) {
        if (rec.waiting_child == pid) s_->unpark(rec);
    }
}

}  // namespace lurvin_app::sim
