// The simulated session's keyboard, event tap, applications, Accessibility, input sources and
// application shell.

#include <algorithm>
#include <array>

#include "lurvin_core/text.hpp"
#include "session_state.hpp"

namespace lurvin_app::sim {
namespace {

using platform::Event;
namespace et = platform::event_type;

// The US (ANSI) layout: key code, the character without and with Shift. Keys that type no
// printable character carry the control character a Mac gives them.
struct KeyCap {
    std::int64_t code;
    char16_t plain;
    char16_t shifted;
};
// The size has to match the rows. A spare entry would be zero-filled, so it would carry code 0,
// and since hardware_key keeps the last match, the a key would then type a NUL.
constexpr std::array<KeyCap, 55> kLayout{{
    {0, u'a', u'A'},   {1, u's', u'S'},   {2, u'd', u'D'},   {3, u'f', u'F'},
    {4, u'h', u'H'},   {5, u'g', u'G'},   {6, u'z', u'Z'},   {7, u'x', u'X'},
    {8, u'c', u'C'},   {9, u'v', u'V'},   {11, u'b', u'B'},  {12, u'q', u'Q'},
    {13, u'w', u'W'},  {14, u'e', u'E'},  {15, u'r', u'R'},  {16, u'y', u'Y'},
    {17, u't', u'T'},  {18, u'1', u'!'},  {19, u'2', u'@'},  {20, u'3', u'#'},
    {21, u'4', u'$'},  {22, u'6', u'^'},  {23, u'5', u'%'},  {24, u'=', u'+'},
    {25, u'9', u'('},  {26, u'7', u'&'},  {27, u'-', u'_'},  {28, u'8', u'*'},
    {29, u'0', u')'},  {30, u']', u'}'},  {31, u'o', u'O'},  {32, u'u', u'U'},
    {33, u'[', u'{'},  {34, u'i', u'I'},  {35, u'p', u'P'},  {36, u'\r', u'\r'},
    {37, u'l', u'L'},  {38, u'j', u'J'},  {39, u'\'', u'"'}, {40, u'k', u'K'},
    {41, u';', u':'},  {42, u'\\', u'|'}, {43, u',', u'<'},  {44, u'/', u'?'},
    {45, u'n', u'N'},  {46, u'm', u'M'},  {47, u'.', u'>'},  {48, u'\t', u'\t'},
    {49, u' ', u' '},  {50, u'`', u'~'},  {51, 0x08, 0x08},  {53, 0x1B, 0x1B},
    {123, 0x1C, 0x1C}, {124, 0x1D, 0x1D}, {117, 0x7F, 0x7F},
}};

// Keypad keys: code and character; their events carry the keypad flag.
constexpr std::array<std::pair<std::int64_t, char16_t>, 16> kKeypad{{
    {82, u'0'}, {83, u'1'}, {84, u'2'}, {85, u'3'}, {86, u'4'}, {87, u'5'}, {88, u'6'}, {89, u'7'},
    {91, u'8'}, {92, u'9'}, {65, u'.'}, {67, u'*'}, {69, u'+'}, {75, u'/'}, {78, u'-'}, {81, u'='},
}};

// Modifier keys: code, device-dependent bit, modifier flag.
struct ModKey {
    std::int64_t code;
    std::uint64_t device_bit;
    std::uint64_t flag;
};
// The device bit tells the two keys of a pair apart. With 56 and 60 both held, held_flags gives
// 0x02 | 0x04 | shift; letting go of one drops its own bit, but the shift flag stays because the
// other still supplies it.
constexpr std::array<ModKey, 8> kModifiers{{
    {54, 0x10, platform::flag::command},  {55, 0x08, platform::flag::command},
    {56, 0x02, platform::flag::shift},    {58, 0x20, platform::flag::option},
    {59, 0x01, platform::flag::control},  {60, 0x04, platform::flag::shift},
    {61, 0x40, platform::flag::option},   {62, 0x2000, platform::flag::control},
}};
// Comes from the toggled `caps_lock` state and not from a held key, so it has no row in
// kModifiers.
constexpr std::uint64_t kCapsLock = 0x10000;
// Set on the arrow keys by hardware_key and on the press of key 63 by modifier; held_flags does
// not report it.
constexpr std::uint64_t kFunction = 0x800000;

// Compared as a whole id. It has no pid bits and its low byte equals kAppKind, so the
// Accessibility calls must test for it before they treat an id as a pid and a kind.
constexpr std::uint64_t kSystemWide = 1;
constexpr std::uint64_t kAppKind = 1;
constexpr std::uint64_t kFieldKind = 2;

// The pid sits above the low byte and the kind in it. Pid 500 gives 500 * 256 + 1 = 128001 for the
// application and 128002 for its field; `id >> 8` and `id & 0xFF` take them apart again. Nothing
// is looked up, so an element can name an application that does not exist.
platform::Element app_element(std::int32_t pid) {
    return {(static_cast<std::uint64_t>(pid) << 8) | kAppKind};
}
platform::Element field_element(std::int32_t pid) {
    return {(static_cast<std::uint64_t>(pid) << 8) | kFieldKind};
}

platform::RunningApplication running(const AppSpec& spec) {
    return {spec.pid, spec.bundle_identifier, spec.name, spec.executable};
}

}  // namespace

// ---- State helpers.

AppRec* Session::State::app(std::int32_t pid) {
    // The pointer leads into the map node, which stays put when other applications are added. Use
    // it only while `mu` is held, since other threads change the record under that lock.
    const auto it = apps.find(pid);
    return it == apps.end() ? nullptr : &it->second;
}

void Session::State::remember(std::deque<Event>& history, const Event& event) const {
    // A limit of 0 turns the history off. Without this check the next line would call pop_front on
    // an empty deque.
    if (options.event_history == 0) return;
    // Dropping the oldest first keeps the size within the limit: with a limit of 2, the events A,
    // B, C leave B and C.
    if (history.size() >= options.event_history) history.pop_front();
    history.push_back(event);
}

void Session::State::deliver(std::int32_t pid, Event event) {
    auto* a = app(pid);
    if (!a) return;
    const auto at = now_locked();
    // The stamp is the time of arrival and replaces the one set when the event was posted, so time
    // spent in a tap's queue shows up here.
    event.timestamp_ns = at.count();
    // Recorded before the field is considered, so a key the field loses to lag still appears in
    // the application's received events.
    remember(a->received, event);
    if (event.type != et::key_down || !a->spec.has_field) return;
    const auto lag = a->spec.field.lag;
    // Only accepted keys move `last_key`, so the gap is measured from the last key that got
    // through. With a lag of 10 ms and keys at 0, 6 and 12 ms, the second is lost and the third is
    // taken, because 12 - 0 is not below 10.
    if (lag.count() > 0 && a->last_key && at - *a->last_key < lag) return;  // lost
    a->last_key = at;
    a->field.apply(event);
}

void Session::State::notify_observers(platform::Notification notification) {
    // The calls are queued and not made here, because `mu` is held and a target that called back
    // into the session would lock it a second time. Each job copies the selector but keeps the
    // bare target pointer, so the target must outlive the queued job.
    for (const auto& o : observers) {
        if (o.notification != notification || !o.target) continue;
        main_queue.push_back([target = o.target, selector = o.selector] {
            target->perform(selector, platform::Sender{});
        });
    }
    cv.notify_all();
}

platform::TapPort* Session::State::active_tap(std::uint32_t type) const {
    // Searches from the newest tap to the oldest, so the one created last gets the event and the
    // others do not see it.
    for (auto it = taps.rbegin(); it != taps.rend(); ++it) {
        const auto& tap = **it;
        if (!tap.valid || !tap.enabled) continue;
        // A mask has one bit per event type: type 10 needs bit 0x400. Types of 64 and above, such
        // as the tap-disabled notices, have no bit, and shifting by that much would be undefined.
        if (type < 64 && (tap.mask & (std::uint64_t{1} << type)) != 0) return &**it;
    }
    return nullptr;
}

bool Session::State::loops_idle() const {
    // An empty queue is not enough: run_loop_run takes an event out before it runs the callback
    // with the lock released, and `busy` covers that gap.
    return std::all_of(loops.begin(), loops.end(), [](const auto& entry) {
        const auto& loop = *entry.second;
        return !loop.busy && loop.queue.empty();
    });
}

// ---- The event stream.

// Hands an event to the tap: queued for the run loop it was added to (the events wait there
// until that loop runs, as they wait in the tap's port), or handled on the calling thread when
// it belongs to no run loop. Called with the lock held; may release it.
void Session::State::to_tap(std::unique_lock<std::mutex>& lock, platform::TapPort* tap,
                            Event event) {
    auto& s = *this;
    if (tap->loop && !tap->loop->stop) {
        tap->loop->queue.emplace_back(tap, std::move(event));
        // The owner is unparked under the same lock that guards the push. Otherwise the world
        // could look idle between the push and the moment the thread wakes.
        if (auto it = s.threads.find(tap->loop->owner); it != s.threads.end()) {
            s.unpark(it->second);
        }
        s.cv.notify_all();
        return;
    }
    if (tap->loop) {  // its run loop has stopped: the tap no longer sees anything
        // The disabled notices have the highest type values and concern the tap alone, so they are
        // dropped here and not delivered to an application.
        if (event.type < et::tap_disabled_by_timeout && s.front) s.deliver(*s.front, std::move(event));
        return;
    }
    // The callback may call tap_post, tap_enable or other session methods that lock `mu`, and the
    // mutex is not recursive.
    lock.unlock();
    const auto verdict =
        tap->callback(reinterpret_cast<platform::TapProxy>(tap), event.type, event);
    lock.lock();
    // `front` is read again after relocking. If the callback or another thread switched
    // applications meanwhile, the event goes to the one in front now, although its target pid
    // field still names the earlier one.
    if (verdict == platform::Verdict::pass && event.type < et::tap_disabled_by_timeout && s.front) {
        s.deliver(*s.front, std::move(event));
    }
}

void Session::post(const Event& event) {
    std::unique_lock lock(s_->mu);
    Event e = event;
    e.timestamp_ns = s_->now_locked().count();
    // Counted before any tap is chosen, so a key that a tap swallows still counts.
    if (e.type == et::key_down) ++s_->key_downs;
    // The window server routes a key to the application in front when the key comes.
    const bool key = e.type == et::key_down || e.type == et::key_up || e.type == et::flags_changed;
    if (key && s_->front) e.set_integer_field(platform::field::target_pid, *s_->front);
    auto* tap = s_->active_tap(e.type);
    // Secure input hides key presses and releases from the taps, while modifier changes still
    // reach them.
    if (tap && s_->secure_input && (e.type == et::key_down || e.type == et::key_up)) tap = nullptr;
    if (!tap) {
        if (s_->front) s_->deliver(*s_->front, std::move(e));
        return;
    }
    s_->to_tap(lock, tap, std::move(e));
}

void Session::tap_post(platform::TapProxy, const Event& event) {
    // Delivers straight to the application in front without looking for a tap, so what a callback
    // posts does not come back to it. If that callback then passes its own event, the posted ones
    // arrive first, because the verdict is acted on only after it returns.
    std::lock_guard lock(s_->mu);
    Event e = event;
    e.timestamp_ns = s_->now_locked().count();
    s_->remember(s_->tap_posted, e);
    if (s_->front) s_->deliver(*s_->front, std::move(e));
}

void Session::post_to_pid(std::int32_t pid, const Event& event) {
    std::lock_guard lock(s_->mu);
    // Only events that claim the hardware source move the counter. The event bypasses the taps and
    // reaches the given application even when another one is in front.
    if (event.type == et::key_down && event.source == platform::source_state::hid) {
        ++s_->key_downs;
    }
    s_->deliver(pid, event);
}

std::uint32_t Session::key_down_counter() {
    // The count covers key presses sent through post, and those sent through post_to_pid with the
    // hardware source; tap_post leaves it alone.
    std::lock_guard lock(s_->mu);
    return s_->key_downs;
}

bool Session::secure_input_enabled() {
    std::lock_guard lock(s_->mu);
    return s_->secure_input;
}

std::optional<std::int32_t> Session::session_secure_input_pid() {
    std::lock_guard lock(s_->mu);
    if (!s_->secure_input) return std::nullopt;
    return s_->secure_pid;
}

void Session::set_secure_input(bool on, std::int32_t holder_pid) {
    std::lock_guard lock(s_->mu);
    s_->secure_input = on;
    s_->secure_pid = on ? holder_pid : 0;
}

// ---- The tap and run loops.

platform::TapPort* Session::tap_create(std::uint64_t mask, platform::TapCallback callback) {
    std::lock_guard lock(s_->mu);
    if (!s_->trusted) return nullptr;  // taps need the Accessibility permission
    auto tap = std::make_unique<platform::TapPort>();
    tap->mask = mask;
    tap->callback = std::move(callback);
    // The vector owns the ports through unique_ptr, so the returned pointer stays good when the
    // vector grows.
    s_->taps.push_back(std::move(tap));
    return s_->taps.back().get();
}

void Session::tap_enable(platform::TapPort* tap, bool enable) {
    std::lock_guard lock(s_->mu);
    // Disabling also affects events already queued: run_loop_run checks the flag again when it
    // takes each one out and sends it on without the callback.
    if (tap) tap->enabled = enable;
}

void Session::tap_invalidate(platform::TapPort* tap) {
    std::lock_guard lock(s_->mu);
    if (!tap) return;
    // The port is marked and not freed, because queued events may still point to it; run_loop_run
    // passes those on to the application in front. Nothing sets `valid` back to true, and
    // run_loop_add_tap refuses such a port.
    tap->valid = false;
    tap->loop = nullptr;
}

platform::RunLoop* Session::run_loop_current() {
    std::lock_guard lock(s_->mu);
    // Each thread gets one loop, made on first use. The map holds it by unique_ptr, so the pointer
    // remains good while loops for other threads are added.
    auto& loop = s_->loops[std::this_thread::get_id()];
    if (!loop) {
        loop = std::make_unique<platform::RunLoop>();
        loop->owner = std::this_thread::get_id();
    }
    return loop.get();
}

void Session::run_loop_add_tap(platform::RunLoop* loop, platform::TapPort* tap) {
    std::lock_guard lock(s_->mu);
    // A tap belongs to one loop at a time, so adding it to another moves it. Events already queued
    // stay with the loop they were given to.
    if (tap && tap->valid) tap->loop = loop;
}

void Session::run_loop_run() {
    // Has to come before the lock below, because run_loop_current takes `mu` itself.
    auto* loop = run_loop_current();
    std::unique_lock lock(s_->mu);
    auto& rec = s_->self();
    loop->running = true;
    loop->stop = false;
    while (!loop->stop && !s_->shutting_down) {
        // After a wake the whole condition is checked again, since the thread may have been woken
        // for a stop, for shutdown or for a new event.
        if (loop->queue.empty()) {
            s_->park(lock, rec);
            continue;
        }
        // The event is moved out and popped while the lock is still held, because to_tap may
        // append to the same queue once the callback runs unlocked.
        auto [tap, event] = std::move(loop->queue.front());
        loop->queue.pop_front();
        // Set before the lock is released, so that loops_idle does not report an idle loop while
        // the last event is still being handled.
        loop->busy = true;
        // A notice that the tap was disabled must reach the callback even though `enabled` is
        // already false, as tap_disabled_by_system clears the flag before it sends the notice. An
        // invalidated tap gets nothing.
        if (tap->valid && (tap->enabled || event.type >= et::tap_disabled_by_timeout)) {
            lock.unlock();
            const auto verdict =
                tap->callback(reinterpret_cast<platform::TapProxy>(tap), event.type, event);
            lock.lock();
            if (verdict == platform::Verdict::pass && event.type < et::tap_disabled_by_timeout &&
                s_->front) {
                s_->deliver(*s_->front, std::move(event));
            }
        } else if (event.type < et::tap_disabled_by_timeout && s_->front) {
            s_->deliver(*s_->front, std::move(event));
        }
        loop->busy = false;
        // Wakes a drain that waits on `cv` for the loops to become idle.
        s_->cv.notify_all();
    }
    // Whatever was still waiting goes on as if the tap were not there.
    for (auto& [tap, event] : loop->queue) {
        if (event.type < et::tap_disabled_by_timeout && s_->front) {
            s_->deliver(*s_->front, std::move(event));
        }
    }
    // The events above were moved from but are still in the deque; without this, loops_idle would
    // stay false and drain would have something to wait for that no one handles.
    loop->queue.clear();
    loop->running = false;
    s_->cv.notify_all();
}

void Session::run_loop_stop(platform::RunLoop* loop) {
    std::lock_guard lock(s_->mu);
    if (!loop) return;
    // The loop looks at the flag between events, so a callback already running finishes first. The
    // unpark below is needed for a loop that sleeps on an empty queue.
    loop->stop = true;
    if (auto it = s_->threads.find(loop->owner); it != s_->threads.end()) s_->unpark(it->second);
    s_->cv.notify_all();
}

// ---- The keyboard and the mouse.

// Waits until every event handed to a tap has been handled. On the main thread in virtual time
// this lets the clock run on while the tap thread sleeps (per-key sending pauses).
void Session::drain() {
    auto& s = *s_;
    // Only the main thread in virtual time may push the clock forward; the others just wait for
    // the tap threads to catch up.
    const bool drive = s.virtual_time() && is_main_thread();
    for (;;) {
        if (drive) settle();
        std::unique_lock lock(s.mu);
        if (s.loops_idle() || s.shutting_down) return;
        if (!drive) {
            // Waits five seconds at most and then returns whether or not the loops are idle, so a
            // callback that hangs delays the caller but does not block it for good.
            s.cv.wait_for(lock, std::chrono::seconds(5), [&] { return s.loops_idle(); });
            return;
        }
        // Picks the earlier of the next sleeper and the next timer. With the clock at 100 ms, a
        // sleeper due at 130 and a timer due at 120, the step is 20 ms and the loop then looks
        // again.
        auto next = s.next_sleeper();
        const auto timer = s.next_timer_due();
        if (timer && (!next || *timer < *next)) next = timer;
        if (!next) return;  // nothing in the world can move on
        // Something already overdue would give a negative step, so it is raised to zero.
        const auto step = std::max(*next - s.clock, nanoseconds(0));
        lock.unlock();
        run_for(step);
    }
}

std::uint32_t Session::held_flags() const {
    // Takes `mu` itself, so it must be called without the lock; key_down, key_up and modifier read
    // the flags before they call post.
    std::lock_guard lock(s_->mu);
    std::uint64_t flags = s_->caps_lock ? kCapsLock : 0;
    for (const auto& m : kModifiers) {
        // Held codes without a row in kModifiers, such as 63, add nothing.
        if (s_->held_modifiers.contains(m.code)) flags |= m.device_bit | m.flag;
    }
    return static_cast<std::uint32_t>(flags);
}

namespace {

Event hardware_key(std::int64_t keycode, bool down, std::uint64_t flags) {
    Event e = Event::keyboard(platform::source_state::hid, keycode, down);
    e.flags = flags;
    // Only Shift picks the second character. Code 0 gives A with Shift but a with Caps Lock alone.
    const bool shift = (flags & platform::flag::shift) != 0;
    for (const auto& k : kLayout) {
        if (k.code == keycode) e.text = std::u16string(1, shift ? k.shifted : k.plain);
    }
    // Keypad codes do not occur in kLayout, so this loop does not overwrite text found above.
    // Shift makes no difference to these keys.
    for (const auto& [code, c] : kKeypad) {
        if (code == keycode) {
            e.text = std::u16string(1, c);
            e.flags |= platform::flag::numeric_pad;
        }
    }
    // The four arrow keys. Real keyboards report them with the keypad and function flags, and only
    // 123 and 124 get their text from kLayout.
    if (keycode >= 123 && keycode <= 126) e.flags |= platform::flag::numeric_pad | kFunction;
    return e;
}

}  // namespace

void Session::key_down(std::int64_t keycode, std::uint64_t flags) {
    post(hardware_key(keycode, true, held_flags() | flags));
    // Once the event is drained, a caller can look at the field or the received events straight
    // away and find the effect of this key.
    drain();
}

void Session::key_up(std::int64_t keycode, std::uint64_t flags) {
    post(hardware_key(keycode, false, held_flags() | flags));
    drain();
}

void Session::press(std::int64_t keycode, std::uint64_t flags) {
    // The press is drained before the release is posted, so a tap that pauses while handling it is
    // finished before the release arrives.
    key_down(keycode, flags);
    key_up(keycode, flags);
}

std::optional<UsKey> us_key(char16_t c) {
    // Only the main block is searched, so * gives code 28 with Shift and not the keypad's 67. The
    // plain character is tested first, which makes Return and Tab come back without Shift.
    for (const auto& k : kLayout) {
        if (k.plain == c) return UsKey{k.code, false};
        if (k.shifted == c) return UsKey{k.code, true};
    }
    return std::nullopt;
}

void Session::type(std::u16string_view text) {
    for (char16_t c : text) {
        // Control characters are skipped although kLayout lists some, so Return and Tab have to be
        // sent with press. Characters the layout lacks are dropped silently: "aéB" types aB. Shift
        // travels as a flag on the key events, without a modifier event of its own.
        const auto key = c >= 0x20 ? us_key(c) : std::nullopt;
        if (key) press(key->code, key->shift ? platform::flag::shift : 0);
    }
}

void Session::modifier(std::int64_t keycode, bool down) {
    {
        // The lock ends with this block because held_flags and post below each take it again.
        std::lock_guard lock(s_->mu);
        // Caps Lock toggles on the press and ignores the release, though both still post an event
        // carrying the current state.
        if (keycode == 57) {
            if (down) s_->caps_lock = !s_->caps_lock;
        } else if (down) {
            s_->held_modifiers.insert(keycode);
        } else {
            s_->held_modifiers.erase(keycode);
        }
    }
    Event e;
    e.type = et::flags_changed;
    e.source = platform::source_state::hid;
    // Read after the change above, so a press already includes its own flag and a release no
    // longer does.
    e.flags = held_flags();
    // Key 63 has no row in kModifiers, so its flag is added by hand and appears only on its own
    // press, not on keys pressed while it is held.
    if (keycode == 63 && down) e.flags |= kFunction;
    e.set_integer_field(platform::field::keycode, keycode);
    post(e);
    drain();
}

void Session::mouse_down(std::uint32_t type) {
    Event e;
    e.type = type;
    e.source = platform::source_state::hid;
    post(e);
    drain();
}

void Session::tap_disabled_by_system(bool by_timeout) {
    {
        std::unique_lock lock(s_->mu);
        platform::TapPort* tap = nullptr;
        // Takes the newest valid tap even if it is already disabled, and does not look at its
        // mask.
        for (auto it = s_->taps.rbegin(); it != s_->taps.rend() && !tap; ++it) {
            if ((*it)->valid) tap = it->get();
        }
        if (!tap) return;
        tap->enabled = false;
        Event e;
        e.type = by_timeout ? et::tap_disabled_by_timeout : et::tap_disabled_by_user_input;
        // Goes straight to to_tap, since active_tap would skip a tap that has just been disabled.
        // The lock must be a unique_lock, as to_tap may release it during the callback.
        s_->to_tap(lock, tap, std::move(e));
    }
    drain();
}

std::vector<Event> Session::tap_posted() const {
    std::lock_guard lock(s_->mu);
    return {s_->tap_posted.begin(), s_->tap_posted.end()};
}

void Session::clear_tap_posted() {
    std::lock_guard lock(s_->mu);
    s_->tap_posted.clear();
}

// ---- Applications.

void Session::add_app(const AppSpec& spec) {
    std::lock_guard lock(s_->mu);
    auto& a = s_->apps[spec.pid];
    // Adding a pid again starts its record afresh: received events, typed text and accessibility
    // switches are all cleared.
    a = AppRec{};
    a.spec = spec;
    a.field = TextField(spec.field);
    // The first application comes to the front without a notification, unlike a later switch.
    if (!s_->front) s_->front = spec.pid;
}

void Session::bring_to_front(std::int32_t pid) {
    std::lock_guard lock(s_->mu);
    // `front` is set only to pids that have a record. The lookups with `at` in
    // frontmost_application and ax_copy_attribute rely on this, as they would throw otherwise.
    if (!s_->app(pid)) return;
    s_->front = pid;
    // Observers are told even if the application was already in front; activate_application
    // notifies only on a real change.
    s_->notify_observers(platform::Notification::application_activated);
}

TextField Session::field(std::int32_t pid) const {
    std::lock_guard lock(s_->mu);
    const auto it = s_->apps.find(pid);
    return it == s_->apps.end() ? TextField{} : it->second.field;
}

void Session::read_field(std::int32_t pid,
                         const std::function<void(const TextField&)>& read) const {
    static const TextField none;
    std::lock_guard lock(s_->mu);
    const auto it = s_->apps.find(pid);
    // The reader runs with `mu` held, which avoids copying the field. It must not call back into
    // the session, and must not keep the reference after it returns.
    read(it == s_->apps.end() ? none : it->second.field);
}

void Session::set_field(std::int32_t pid, std::u16string text, std::optional<std::size_t> caret) {
    std::lock_guard lock(s_->mu);
    if (auto* a = s_->app(pid)) a->field.set_text(std::move(text), caret);
}

std::vector<Event> Session::received(std::int32_t pid) const {
    std::lock_guard lock(s_->mu);
    const auto it = s_->apps.find(pid);
    if (it == s_->apps.end()) return {};
    return {it->second.received.begin(), it->second.received.end()};
}

std::optional<platform::RunningApplication> Session::frontmost_application() {
    std::lock_guard lock(s_->mu);
    if (!s_->front) return std::nullopt;
    return running(s_->apps.at(*s_->front).spec);
}

std::optional<platform::RunningApplication> Session::running_application(std::int32_t pid) {
    std::lock_guard lock(s_->mu);
    auto* a = s_->app(pid);
    if (!a) return std::nullopt;
    return running(a->spec);
}

bool Session::activate_application(std::int32_t pid, std::uint64_t) {
    std::lock_guard lock(s_->mu);
    if (!s_->app(pid)) return false;
    if (s_->front != pid) {
        s_->front = pid;
        s_->notify_observers(platform::Notification::application_activated);
    }
    return true;
}

void Session::activate_ignoring_other_apps() {
    std::lock_guard lock(s_->mu);
    // Counts requests, so it goes up even when this process has no application record or is
    // already in front.
    ++s_->activations;
    if (s_->app(s_->options.pid) && s_->front != s_->options.pid) {
        s_->front = s_->options.pid;
        s_->notify_observers(platform::Notification::application_activated);
    }
}

// The program's own window: its text view is the focused field of this process's application.
std::optional<platform::TextView> Session::window_with_text_view(std::string_view title, double,
                                                                 double) {
    std::lock_guard lock(s_->mu);
    const auto pid = s_->options.pid;
    // Makes the record on demand, so the program can open its window without add_app having been
    // called for its own pid.
    if (!s_->app(pid)) {
        auto& a = s_->apps[pid];
        a.spec.pid = pid;
        a.spec.bundle_identifier = s_->options.bundle_identifier;
        a.spec.name = "Lurvin";
        a.spec.executable = s_->options.executable;
    }
    s_->windows.emplace_back(title);
    if (s_->front != pid) {
        s_->front = pid;
        s_->notify_observers(platform::Notification::application_activated);
    }
    // The size after the append is the handle, so the first window gets 1 and 0 stays invalid.
    return platform::TextView{static_cast<std::uint32_t>(s_->windows.size())};
}

std::u16string Session::text_view_string(platform::TextView view) {
    std::lock_guard lock(s_->mu);
    auto* a = s_->app(s_->options.pid);
    // The view id is only checked for range. All windows share the one field of this process, so
    // views 1 and 2 return the same text.
    if (!a || view.id == 0 || view.id > s_->windows.size()) return {};
    return a->field.text();
}

void Session::text_view_set_string(platform::TextView view, std::u16string_view text) {
    std::lock_guard lock(s_->mu);
    auto* a = s_->app(s_->options.pid);
    if (!a || view.id == 0 || view.id > s_->windows.size()) return;
    a->field.set_text(std::u16string(text));
}

std::vector<std::string> Session::window_titles() const {
    std::lock_guard lock(s_->mu);
    return s_->windows;
}

std::optional<std::string> Session::own_bundle_identifier() { return s_->options.bundle_identifier; }

void Session::observe(platform::Notification notification, platform::Target* target,
                      std::string_view selector) {
    std::lock_guard lock(s_->mu);
    // The same target registered twice is called twice. The pointer is not owned and must stay
    // good for as long as notifications can come.
    s_->observers.push_back({notification, target, std::string(selector)});
}

// ---- Accessibility.

void Session::set_trusted(bool trusted) {
    std::lock_guard lock(s_->mu);
    s_->trusted = trusted;
}

int Session::trust_prompts() const {
    std::lock_guard lock(s_->mu);
    return s_->prompts;
}

float Session::messaging_timeout(platform::Element element) const {
    std::lock_guard lock(s_->mu);
    const auto it = s_->timeouts.find(element.id);
    // Zero stands for an element whose timeout was never set.
    return it == s_->timeouts.end() ? 0.0f : it->second;
}

bool Session::manual_accessibility_set(std::int32_t pid) const {
    std::lock_guard lock(s_->mu);
    const auto it = s_->apps.find(pid);
    return it != s_->apps.end() && it->second.manual_accessibility;
}

bool Session::ax_is_trusted(bool prompt) {
    std::lock_guard lock(s_->mu);
    // A prompt is only counted; trust changes through set_trusted alone.
    if (prompt) ++s_->prompts;
    return s_->trusted;
}

platform::Element Session::ax_system_wide() { return {kSystemWide}; }

platform::Element Session::ax_application(std::int32_t pid) { return app_element(pid); }

namespace {

platform::AxResult ok(platform::AxValue value) {
    return {platform::AxError::success, std::move(value)};
}
platform::AxResult fail(platform::AxError error) { return {error, std::nullopt}; }

platform::AxResult focused_of(const AppRec& a) {
    if (!a.spec.has_field) return fail(platform::AxError::no_value);
    // Such an application hides its focused field until AXManualAccessibility has been set to true
    // on its application element through ax_set_attribute.
    if (a.spec.manual_accessibility && !a.manual_accessibility) {
        return fail(platform::AxError::no_value);
    }
    return ok(field_element(a.spec.pid));
}

}  // namespace

platform::AxResult Session::ax_copy_attribute(platform::Element element,
                                              std::string_view attribute) {
    using platform::AxError;
    std::lock_guard lock(s_->mu);
    // The order of the checks decides which error a caller sees: missing permission hides
    // everything else, and an unresponsive application answers cannot_complete before the
    // attribute name is looked at.
    if (!s_->trusted) return fail(AxError::api_disabled);
    // The system-wide element answers for whichever application is in front at the time of the
    // call.
    if (element.id == kSystemWide) {
        if (!s_->front) return fail(AxError::no_value);
        const auto& a = s_->apps.at(*s_->front);
        if (a.spec.unresponsive) return fail(AxError::cannot_complete);
        if (attribute == "AXFocusedApplication") return ok(app_element(a.spec.pid));
        if (attribute == "AXFocusedUIElement") return focused_of(a);
        return fail(AxError::attribute_unsupported);
    }
    auto* a = s_->app(static_cast<std::int32_t>(element.id >> 8));
    if (!a) return fail(AxError::illegal_argument);
    if (a->spec.unresponsive) return fail(AxError::cannot_complete);
    if ((element.id & 0xFF) == kAppKind) {
        if (attribute == "AXFocusedUIElement") return focused_of(*a);
        if (attribute == "AXTitle" && a->spec.name) {
            return ok(platform::to_utf16(lurvin_core::text::from_utf8(*a->spec.name)));
        }
        return fail(AxError::attribute_unsupported);
    }
    if ((element.id & 0xFF) != kFieldKind || !a->spec.has_field) {
        return fail(AxError::illegal_argument);
    }
    if (attribute == "AXValue") return ok(a->field.text());
    if (attribute == "AXSelectedTextRange") return ok(a->field.selection());
    if (attribute == "AXNumberOfCharacters") {
        // Counts UTF-16 units, the same units that ranges use, so a character outside the basic
        // plane counts as two.
        return ok(static_cast<std::int64_t>(a->field.text().size()));
    }
    return fail(AxError::attribute_unsupported);
}

platform::AxResult Session::ax_copy_parameterized_attribute(platform::Element element,
                                                            std::string_view attribute,
                                                            const platform::AxValue& parameter) {
    using platform::AxError;
    nanoseconds late{0};
    // The lambda limits the lock to the lookup, so the delay below sleeps without `mu` and other
    // threads can go on. The text is copied before the sleep, so later typing does not show up in
    // the result.
    auto result = [&] {
        std::lock_guard lock(s_->mu);
        if (!s_->trusted) return fail(AxError::api_disabled);
        auto* a = s_->app(static_cast<std::int32_t>(element.id >> 8));
        if (element.id == kSystemWide || !a || (element.id & 0xFF) != kFieldKind ||
            !a->spec.has_field) {
            return fail(AxError::illegal_argument);
        }
        if (a->spec.unresponsive) return fail(AxError::cannot_complete);
        if (attribute != "AXStringForRange" || !a->spec.string_for_range) {
            return fail(AxError::attribute_unsupported);
        }
        const auto* range = std::get_if<platform::Range>(&parameter);
        const auto& text = a->field.text();
        // A start at the very end is allowed, but one beyond it must be refused because substr
        // would throw. For hello, {5, 1} gives an empty string, {3, 10} is cut to lo, and {6, 0}
        // is an illegal argument.
        if (!range || range->location < 0 || range->length < 0 ||
            static_cast<std::size_t>(range->location) > text.size()) {
            return fail(AxError::illegal_argument);
        }
        // Set only on success, so failed calls return at once.
        late = a->spec.slow_string_for_range;
        return ok(text.substr(static_cast<std::size_t>(range->location),
                              static_cast<std::size_t>(range->length)));
    }();
    if (late.count() > 0) sleep_for(late);
    return result;
}

platform::AxError Session::ax_set_attribute(platform::Element element, std::string_view attribute,
                                            const platform::AxValue& value) {
    using platform::AxError;
    std::lock_guard lock(s_->mu);
    if (!s_->trusted) return AxError::api_disabled;
    auto* a = s_->app(static_cast<std::int32_t>(element.id >> 8));
    if (element.id == kSystemWide || !a) return AxError::illegal_argument;
    if (a->spec.unresponsive) return AxError::cannot_complete;
    if ((element.id & 0xFF) == kAppKind) {
        // The type is checked before the name, so a value that is not a bool gives
        // illegal_argument even for an unknown attribute.
        const auto* on = std::get_if<bool>(&value);
        if (!on) return AxError::illegal_argument;
        if (attribute == "AXManualAccessibility") {
            a->manual_accessibility = *on;
            return AxError::success;
        }
        if (attribute == "AXEnhancedUserInterface") {
            a->enhanced_ui = *on;
            return AxError::success;
        }
        return AxError::attribute_unsupported;
    }
    if (!a->spec.has_field) return AxError::illegal_argument;
    if (attribute == "AXValue") {
        const auto* text = std::get_if<std::u16string>(&value);
        if (!text) return AxError::illegal_argument;
        a->field.set_text(*text);
        return AxError::success;
    }
    if (attribute == "AXSelectedTextRange") {
        const auto* range = std::get_if<platform::Range>(&value);
        if (!range || range->location < 0 || range->length < 0) return AxError::illegal_argument;
        const auto lo = static_cast<std::size_t>(range->location);
        // Turns a start and a length into a start and an end: {2, 3} selects from 2 to 5.
        a->field.select(lo, lo + static_cast<std::size_t>(range->length));
        return AxError::success;
    }
    return AxError::attribute_unsupported;
}

platform::AxError Session::ax_set_messaging_timeout(platform::Element element, float seconds) {
    std::lock_guard lock(s_->mu);
    if (seconds < 0) return platform::AxError::illegal_argument;
    // The value is stored per element id for messaging_timeout to read back; it does not change
    // how long the calls here take.
    s_->timeouts[element.id] = seconds;
    return platform::AxError::success;
}

// ---- Input sources.

void Session::add_input_source(const platform::InputSource& source, bool enabled) {
    std::lock_guard lock(s_->mu);
    // `current_source` starts at 0, so the first source added is the current one until another is
    // selected.
    s_->sources.push_back({source, enabled});
}

std::optional<platform::InputSource> Session::input_source_current() {
    std::lock_guard lock(s_->mu);
    if (s_->current_source >= s_->sources.size()) return std::nullopt;
    return s_->sources[s_->current_source].source;
}

std::vector<platform::InputSource> Session::input_source_list(std::string_view id) {
    std::lock_guard lock(s_->mu);
    std::vector<platform::InputSource> out;
    for (const auto& rec : s_->sources) {
        // Disabled sources are left out, so an empty list can mean either an unknown id or one
        // that is switched off.
        if (rec.enabled && rec.source.id == id) out.push_back(rec.source);
    }
    return out;
}

std::int32_t Session::input_source_select(std::string_view id) {
    std::lock_guard lock(s_->mu);
    for (std::size_t i = 0; i < s_->sources.size(); ++i) {
        // The first enabled match wins. Observers are notified even when that source was already
        // current.
        if (s_->sources[i].enabled && s_->sources[i].source.id == id) {
            s_->current_source = i;
            s_->notify_observers(platform::Notification::input_source_changed);
            return 0;
        }
    }
    return -50;  // paramErr
}

// ---- Application shell.

void Session::set_activation_policy(std::int64_t policy) {
    std::lock_guard lock(s_->mu);
    s_->activation_policy = policy;
}

std::int64_t Session::activation_policy() const {
    std::lock_guard lock(s_->mu);
    return s_->activation_policy;
}

int Session::activations() const {
    std::lock_guard lock(s_->mu);
    return s_->activations;
}

void Session::begin_activity(std::uint64_t, std::string_view) {}

void Session::terminate() {
    std::lock_guard lock(s_->mu);
    // Only raises the flag and wakes the waiting threads; leaving is up to whoever checks it.
    s_->terminated = true;
    s_->cv.notify_all();
}

bool Session::terminated() const {
    std::lock_guard lock(s_->mu);
    return s_->terminated;
}

void Session::set_delegate(platform::Target* target) {
    std::lock_guard lock(s_->mu);
    s_->delegate = target;
}

void Session::reopen() {
    std::lock_guard lock(s_->mu);
    if (auto* d = s_->delegate) {
        // The delegate is captured now, so a later set_delegate does not redirect a request
        // already queued, and the old delegate must live until it has run.
        s_->main_queue.push_back([d] { (void)d->should_handle_reopen(false); });
        s_->cv.notify_all();
    }
}

void Session::set_status_button_missing(bool missing) {
    std::lock_guard lock(s_->mu);
    s_->status_button_missing = missing;
}

platform::StatusItem Session::status_item_create() {
    std::lock_guard lock(s_->mu);
    // Whether an item has a button is fixed when it is created; changing the setting later affects
    // new items only.
    s_->status_items.push_back({StatusItemState{}, !s_->status_button_missing});
    return {static_cast<std::uint32_t>(s_->status_items.size())};
}

namespace {

template <class T>
T* slot(std::vector<T>& v, std::uint32_t id) {
    // Handles count from 1, so id 1 is element 0, and 0 or a number past the end gives null. The
    // pointer is good only until the vector grows, so it must not be kept after `mu` is released.
    return id >= 1 && id <= v.size() ? &v[id - 1] : nullptr;
}

}  // namespace

void Session::status_item_set_menu(platform::StatusItem item, platform::Menu menu) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->status_items, item.id)) rec->state.menu = menu;
}

bool Session::status_item_has_button(platform::StatusItem item) {
    std::lock_guard lock(s_->mu);
    auto* rec = slot(s_->status_items, item.id);
    return rec && rec->has_button;
}

void Session::status_button_set_image(platform::StatusItem item, platform::Image image) {
    std::lock_guard lock(s_->mu);
    // Without a button the image is dropped silently, and the same goes for the title and the
    // tooltip.
    if (auto* rec = slot(s_->status_items, item.id); rec && rec->has_button) rec->state.image = image;
}

void Session::status_button_set_title(platform::StatusItem item, std::string_view title) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->status_items, item.id); rec && rec->has_button) {
        rec->state.title = std::string(title);
    }
}

void Session::status_button_set_tooltip(platform::StatusItem item, std::string_view tooltip) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->status_items, item.id); rec && rec->has_button) {
        rec->state.tooltip = std::string(tooltip);
    }
}

std::vector<platform::StatusItem> Session::status_items() const {
    std::lock_guard lock(s_->mu);
    std::vector<platform::StatusItem> out;
    for (std::uint32_t i = 1; i <= s_->status_items.size(); ++i) out.push_back({i});
    return out;
}

StatusItemState Session::status_item(platform::StatusItem item) const {
    std::lock_guard lock(s_->mu);
    auto* rec = slot(s_->status_items, item.id);
    return rec ? rec->state : StatusItemState{};
}

platform::Menu Session::menu_create() {
    std::lock_guard lock(s_->mu);
    s_->menus.emplace_back();
    // Grows in step with `menus`, because one id indexes both.
    s_->menu_autoenables.push_back(true);
    return {static_cast<std::uint32_t>(s_->menus.size())};
}

void Session::menu_set_autoenables(platform::Menu menu, bool on) {
    std::lock_guard lock(s_->mu);
    // The range is checked by hand because std::vector<bool> packs its values and cannot give slot
    // a real pointer to one.
    if (menu.id >= 1 && menu.id <= s_->menu_autoenables.size()) s_->menu_autoenables[menu.id - 1] = on;
}

bool Session::menu_autoenables(platform::Menu menu) const {
    std::lock_guard lock(s_->mu);
    return menu.id >= 1 && menu.id <= s_->menu_autoenables.size() &&
           s_->menu_autoenables[menu.id - 1];
}

void Session::menu_add_item(platform::Menu menu, platform::MenuItem item) {
    std::lock_guard lock(s_->mu);
    // The item id is stored unchecked, and adding an item twice lists it twice.
    if (auto* items = slot(s_->menus, menu.id)) items->push_back(item);
}

std::vector<platform::MenuItem> Session::menu_items(platform::Menu menu) const {
    std::lock_guard lock(s_->mu);
    auto* items = slot(s_->menus, menu.id);
    return items ? *items : std::vector<platform::MenuItem>{};
}

platform::MenuItem Session::menu_item_create(std::string_view title,
                                             std::optional<std::string_view> action,
                                             platform::Target* target) {
    std::lock_guard lock(s_->mu);
    MenuItemState item;
    item.title = std::string(title);
    if (action) item.action = std::string(*action);
    item.target = target;
    // The item exists on its own until menu_add_item puts it into a menu. Separators come from the
    // same vector, so the two kinds share one run of ids.
    s_->items.push_back(std::move(item));
    return {static_cast<std::uint32_t>(s_->items.size())};
}

platform::MenuItem Session::menu_separator() {
    std::lock_guard lock(s_->mu);
    MenuItemState item;
    item.separator = true;
    item.enabled = false;
    s_->items.push_back(std::move(item));
    return {static_cast<std::uint32_t>(s_->items.size())};
}

void Session::menu_item_set_title(platform::MenuItem item, std::string_view title) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->items, item.id)) rec->title = std::string(title);
}

void Session::menu_item_set_tag(platform::MenuItem item, std::int64_t tag) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->items, item.id)) rec->tag = tag;
}

void Session::menu_item_set_state(platform::MenuItem item, bool on) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->items, item.id)) rec->state = on;
}

void Session::menu_item_set_hidden(platform::MenuItem item, bool hidden) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->items, item.id)) rec->hidden = hidden;
}

void Session::menu_item_set_enabled(platform::MenuItem item, bool enabled) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->items, item.id)) rec->enabled = enabled;
}

void Session::menu_item_set_submenu(platform::MenuItem item, platform::Menu submenu) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->items, item.id)) rec->submenu = submenu;
}

MenuItemState Session::menu_item(platform::MenuItem item) const {
    std::lock_guard lock(s_->mu);
    auto* rec = slot(s_->items, item.id);
    return rec ? *rec : MenuItemState{};
}

bool Session::click(platform::MenuItem item) {
    std::lock_guard lock(s_->mu);
    auto* rec = slot(s_->items, item.id);
    // Refuses whatever a user could not choose, and items with nothing to call. It does not check
    // that the item is in a menu.
    if (!rec || rec->hidden || !rec->enabled || rec->separator || !rec->action || !rec->target) {
        return false;
    }
    // Action and tag are copied at the click, so changing the item before the main queue runs does
    // not alter this call. The target is a bare pointer and must still be alive then.
    s_->main_queue.push_back([target = rec->target, action = *rec->action, tag = rec->tag] {
        target->perform(action, platform::Sender{tag});
    });
    s_->cv.notify_all();
    return true;
}

std::optional<platform::Image> Session::image_from_png(std::span<const std::uint8_t> bytes) {
    // Enough of PNG to tell a picture from garbage: the signature and the header chunk.
    constexpr std::array<std::uint8_t, 16> kHead{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                                 0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    // 33 bytes are the signature (8) plus the whole header chunk: length 4, type 4, data 13 and
    // checksum 4. The checksum is not verified. The size test comes first, so the comparison and
    // the reads below stay within the data.
    if (bytes.size() < 33 || !std::equal(kHead.begin(), kHead.end(), bytes.begin())) {
        return std::nullopt;
    }
    // Reads a big-endian number: the bytes 0, 0, 1, 0 give 256. Each byte is widened before
    // shifting so the top one does not overflow a signed int.
    auto be32 = [&](std::size_t at) {
        return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
               std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
    };
    ImageState image;
    // The header data starts at byte 16, after 8 bytes of signature, 4 of length and 4 of type;
    // the width comes first and the height follows.
    image.pixel_width = be32(16);
    image.pixel_height = be32(20);
    if (image.pixel_width == 0 || image.pixel_height == 0) return std::nullopt;
    // The display size starts out equal to the pixel size and changes only through image_set_size.
    image.width = image.pixel_width;
    image.height = image.pixel_height;
    image.png.assign(bytes.begin(), bytes.end());
    // Locked only now, since everything above works on the caller's bytes and a local record.
    std::lock_guard lock(s_->mu);
    s_->images.push_back(image);
    return platform::Image{static_cast<std::uint32_t>(s_->images.size())};
}

void Session::image_set_size(platform::Image image, double width, double height) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->images, image.id)) {
        // Leaves the pixel size alone, so a picture of 36 by 36 pixels can be shown at 18 by 18.
        rec->width = width;
        rec->height = height;
    }
}

void Session::image_set_template(platform::Image image, bool on) {
    std::lock_guard lock(s_->mu);
    if (auto* rec = slot(s_->images, image.id)) rec->is_template = on;
}

ImageState Session::image(platform::Image image) const {
    std::lock_guard lock(s_->mu);
    auto* rec = slot(s_->images, image.id);
    return rec ? *rec : ImageState{};
}

}  // namespace lurvin_app::sim
