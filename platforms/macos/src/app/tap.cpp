#include "lurvin_app/app/tap.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>

#include "lurvin_app/app/input.hpp"
#include "lurvin_app/app/screen.hpp"
#include "lurvin_app/app/tap_steps.hpp"
#include "lurvin_app/debug.hpp"

namespace lurvin_app::app::tap {
namespace {

namespace et = platform::event_type;
using platform::Verdict;

constexpr std::uint32_t QOS_USER_INTERACTIVE = 0x21;
constexpr auto SECURE_INPUT_POLL = std::chrono::milliseconds(20);

constexpr std::uint64_t bit(std::uint32_t type) { return std::uint64_t{1} << type; }

bool is_own(const platform::Event& event) {
    return event.integer_field(platform::field::source_user_data) == SYNTHETIC_MARKER;
}

// The tap thread's one answer to `start`: whether the tap exists. A thread that ends without
// answering counts as no tap.
struct StartChannel {
    std::mutex mu;
    std::condition_variable cv;
    std::optional<bool> answer;
};

class Answer {
public:
    Answer(platform::Platform& platform, std::shared_ptr<StartChannel> channel)
        : platform_(platform), channel_(std::move(channel)) {}
    ~Answer() { send(false); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    void send(bool value) {
        if (!channel_) return;
        {
            std::lock_guard lock(channel_->mu);
            channel_->answer = value;
        }
        platform_.notify(channel_->cv);
        channel_.reset();
    }

private:
    platform::Platform& platform_;
    std::shared_ptr<StartChannel> channel_;
};

// Hands a hotkey action to the main thread; the tap thread never waits for it.
void post_action(platform::Platform& platform, const Statics& statics, Action action) {
    if (!statics.POST_ACTION) return;
    platform.dispatch_async_main(
        [run = statics.POST_ACTION, n = static_cast<std::uint32_t>(action)] { run(n); });
}

void tap_thread(platform::Platform& platform, Statics& statics, Answer& answer) {
    platform.thread_set_qos_self(QOS_USER_INTERACTIVE, 0);
    std::uint64_t mask = bit(et::key_down) | bit(et::flags_changed) | bit(et::left_mouse_down) |
                         bit(et::right_mouse_down) | bit(et::other_mouse_down);
    // Key releases only matter to the log; without it the tap is spared half the events.
    if (debug::LOG.load(std::memory_order_acquire)) mask |= bit(et::key_up);
    auto* port = platform.tap_create(
        mask, [&platform, &statics](platform::TapProxy proxy, std::uint32_t type,
                                    const platform::Event& event) {
            return callback(platform, statics, proxy, type, event);
        });
    if (!port) {
        answer.send(false);
        return;
    }
    auto* loop = platform.run_loop_current();
    statics.TAP.store(port);
    statics.TAP_RUNLOOP.store(loop);
    platform.run_loop_add_tap(loop, port);
    platform.tap_enable(port, true);
    answer.send(true);
    platform.run_loop_run();
    // Stopped by whoever took TAP and TAP_RUNLOOP away; the port is ours to end.
    platform.tap_invalidate(port);
}

Verdict on_mouse(platform::Platform& platform, Statics& statics) {
    debug::log("click chuột (bỏ từ đang gõ)");
    {
        std::lock_guard lock(statics.tap_state_mutex);
        if (statics.TAP_STATE) mouse_press(*statics.TAP_STATE);
    }
    schedule_reread(platform, statics);
    return Verdict::pass;
}

Verdict on_tap_disabled(platform::Platform& platform, Statics& statics) {
    debug::log("tap bị hệ thống tắt, bật lại (bỏ từ đang gõ)");
    // Keys went by while the tap was off: the word on screen is not the engine's any more.
    reset_engine(statics);
    if (auto* port = statics.TAP.load()) platform.tap_enable(port, true);
    return Verdict::pass;
}

Verdict on_key_up(const platform::Event& event) {
    if (!is_own(event)) {
        debug::log("up   {}", debug::right(static_cast<std::uint64_t>(event.keycode()), 3));
    }
    return Verdict::pass;
}

void log_moved() { debug::log("phím sang ứng dụng hoặc ô khác (bỏ từ đang gõ)"); }

Verdict on_modifier(platform::Platform& platform, Statics& statics, platform::TapProxy proxy,
                    const platform::Event& event) {
    if (is_own(event)) return Verdict::pass;
    std::lock_guard lock(statics.tap_state_mutex);
    if (!statics.TAP_STATE) return Verdict::pass;
    // A Control tap re-types the word: only where it was typed. The focused element is not
    // asked for here, so that a modifier costs no message to the application.
    const Place place{event.integer_field(platform::field::target_pid), std::nullopt};
    if (follow_place(*statics.TAP_STATE, place)) log_moved();
    const auto r =
        modifier_change(*statics.TAP_STATE, event.keycode(), event.flags, statics.PAUSED.load());
    if (r.hotkey) post_action(platform, statics, *r.hotkey);
    if (r.verbatim) {
        debug::log("bấm nhả Control -> {}",
                   debug::lazy([&] { return lurvin_core::engine::debug_text(*r.verbatim); }));
        if (r.verbatim->kind != Output::Kind::PassThrough) {
            input::send_replace(platform, statics, proxy, r.verbatim->backspaces,
                                r.verbatim->insert);
        }
    }
    return Verdict::pass;
}

// A word read before the caret belongs to its field; re-reads in flight are left behind.
void drop_pending_word(Statics& statics) {
    statics.REREAD_GENERATION.fetch_add(1);
    std::lock_guard lock(statics.pending_word_mutex);
    statics.PENDING_WORD.reset();
}

// Where this key goes. Asking for the focused element costs a message to the application, so
// it is asked for only while typing is on.
Place key_place(platform::Platform& platform, Statics& statics, const platform::Event& event) {
    Place place{event.integer_field(platform::field::target_pid), std::nullopt};
    bool typing = !statics.PAUSED.load();
    if (typing) {
        std::lock_guard lock(statics.tap_state_mutex);
        typing = statics.TAP_STATE && statics.TAP_STATE->settings.enabled;
    }
    if (typing) place.element = screen::focused_element(platform);
    return place;
}

// Keys that went by unseen while secure input was on: continue the word now before the caret,
// or start afresh when it cannot be read. A word read after a click no longer stands before
// the caret either. The read runs before the tap state is taken.
void check_missed_keys(platform::Platform& platform, Statics& statics, const Place& place) {
    const auto count = platform.key_down_counter();
    const auto last = statics.LAST_KEY_DOWN_COUNT.exchange(count);
    const bool check = statics.CHECK_MISSED_KEYS.exchange(false);
    const bool now = statics.REREAD_NOW.exchange(false);
    const auto m = missed_keys(count, last, check, now);
    if (!m.read) return;
    drop_pending_word(statics);
    std::optional<std::u32string> word;
    if (const auto around = screen::text_before_cursor(platform, 0)) {
        word = screen::last_word(around->before);
    }
    debug::log("lọt {} phím, chữ trước con trỏ: {}", m.missed, debug::dbg(word));
    std::lock_guard lock(statics.tap_state_mutex);
    if (!statics.TAP_STATE) return;
    auto& state = *statics.TAP_STATE;
    if (word) {
        state.engine.resume(*word);
    } else {
        state.engine.reset();
    }
    state.word_place = place;
}

// The word a re-read left for this key press, if no key press, newer request or application
// switch came since. Only a letter or digit can take it up, and only in the element it was read
// from: the keyboard may have gone to another field or application without a click or a key,
// or before the main thread heard of the switch.
std::optional<std::u32string> take_pending_word(Statics& statics, const platform::Event& event,
                                                const Place& place) {
    const auto generation = statics.REREAD_GENERATION.fetch_add(1);
    std::optional<PendingWord> pending;
    {
        std::lock_guard lock(statics.pending_word_mutex);
        pending.swap(statics.PENDING_WORD);
    }
    if (!pending || pending->generation != generation) return std::nullopt;
    const auto c = event_character(event.text);
    if (!c || !screen::is_alphanumeric(*c)) return std::nullopt;
    if (place.element != pending->element) {
        // Without an element typing is off, or the field cannot be read any more.
        if (place.element) {
            debug::log("bỏ chữ đọc lại {}: con trỏ đã sang ô khác", debug::dbg(pending->word));
        }
        return std::nullopt;
    }
    return std::move(pending->word);
}

Verdict on_key_down(platform::Platform& platform, Statics& statics, platform::TapProxy proxy,
                    const platform::Event& event) {
    if (is_own(event)) return Verdict::pass;
    const auto place = key_place(platform, statics, event);
    check_missed_keys(platform, statics, place);
    const auto kept_word = take_pending_word(statics, event, place);

    std::lock_guard lock(statics.tap_state_mutex);
    if (!statics.TAP_STATE) return Verdict::pass;
    if (follow_place(*statics.TAP_STATE, place)) log_moved();
    const KeyPress press{event.keycode(), event.flags, event.text};
    const auto r = key_press(*statics.TAP_STATE, press, statics.PAUSED.load(), kept_word);
    const auto code = debug::right(static_cast<std::uint64_t>(press.keycode), 3);
    switch (r.route) {
        case KeyResult::Route::Hotkey:
            post_action(platform, statics, *r.hotkey);
            return Verdict::swallow;
        case KeyResult::Route::Off:
            return Verdict::pass;
        case KeyResult::Route::ModifierKey:
            debug::log("down {} {} (phím bổ trợ, bỏ qua)", code, debug::dbg(r.character));
            return Verdict::pass;
        case KeyResult::Route::Engine:
            break;
    }
    if (r.key == Key::abort()) schedule_reread(platform, statics);
    if (r.resumed) debug::log("gõ tiếp từ trước con trỏ {}", debug::dbg(*kept_word));
    debug::log("down {} {} rep={} pid={} flags={} {} -> {}", code, debug::dbg(r.character),
               event.integer_field(platform::field::autorepeat),
               event.integer_field(platform::field::source_pid), debug::hex(press.flags),
               debug::lazy([&] { return lurvin_core::engine::debug_text(r.key); }),
               debug::lazy([&] { return lurvin_core::engine::debug_text(r.output); }));
    if (auto* log = debug::LOG.load(std::memory_order_acquire); log && log->has_screen_logger()) {
        // After a word ends, the log shows what the application really holds.
        const bool ascii_alnum = r.key.is_char() && r.key.ch() < 0x80 &&
                                 screen::is_alphanumeric(r.key.ch());
        if (r.key == Key::boundary() || (r.key.is_char() && !ascii_alnum)) log->screen_signal();
    }
    return apply_output(platform, statics, proxy, event, r.output);
}

}  // namespace

void apply(Statics& statics, const lurvin_prefs::settings::Settings& settings,
           const lurvin_prefs::apps::AppOverrides& overrides) {
    statics.REREAD_ENABLED.store(settings.reedit_word);
    statics.SEND_PER_KEY.store(overrides.send == lurvin_prefs::apps::SendMode::PerKey);
    auto config = settings.config;  // the text-expansion list stays shared
    if (overrides.charset) config.charset = *overrides.charset;

    std::lock_guard lock(statics.tap_state_mutex);
    if (!statics.TAP_STATE) {
        statics.TAP_STATE.emplace(TapState{lurvin_core::engine::Engine(std::move(config)),
                                           settings, false, false, {}, {}});
        return;
    }
    auto& state = *statics.TAP_STATE;
    state.engine.config = std::move(config);
    state.engine.reset();
    state.settings = settings;
}

bool start(platform::Platform& platform, Statics& statics) {
    if (statics.TAP.load()) return true;
    auto channel = std::make_shared<StartChannel>();
    const bool spawned = platform.thread_spawn("lurvin-tap", [&platform, &statics, channel] {
        Answer answer(platform, channel);
        tap_thread(platform, statics, answer);
    });
    if (!spawned) return false;
    bool running;
    {
        std::unique_lock lock(channel->mu);
        while (!channel->answer) platform.wait(channel->cv, lock);
        running = *channel->answer;
    }
    if (running) {
        std::call_once(statics.WATCH, [&] {
            (void)platform.thread_spawn("lurvin-secure-input", [&platform, &statics] {
                watch_secure_input(platform, statics);
            });
        });
    }
    return running;
}

bool remove(platform::Platform& platform, Statics& statics) {
    auto* port = statics.TAP.exchange(nullptr);
    if (!port) return false;
    debug::log("mất quyền Trợ năng, gỡ event tap");
    platform.tap_enable(port, false);
    if (auto* loop = statics.TAP_RUNLOOP.exchange(nullptr)) platform.run_loop_stop(loop);
    reset_engine(statics);
    return true;
}

void app_switched(Statics& statics, bool front_is_settings) {
    drop_pending_word(statics);
    std::lock_guard lock(statics.tap_state_mutex);
    if (!statics.TAP_STATE) return;
    statics.TAP_STATE->engine.reset();
    statics.TAP_STATE->front_is_settings = front_is_settings;
}

void reset_engine(Statics& statics) {
    std::lock_guard lock(statics.tap_state_mutex);
    if (statics.TAP_STATE) statics.TAP_STATE->engine.reset();
}

bool set_paused(Statics& statics, bool paused) {
    const bool changed = statics.PAUSED.exchange(paused) != paused;
    if (changed) reset_engine(statics);
    return changed;
}

platform::Verdict callback(platform::Platform& platform, Statics& statics,
                           platform::TapProxy proxy, std::uint32_t type,
                           const platform::Event& event) {
    switch (type) {
        case et::left_mouse_down:
        case et::right_mouse_down:
        case et::other_mouse_down:
            return on_mouse(platform, statics);
        case et::tap_disabled_by_timeout:
        case et::tap_disabled_by_user_input:
            return on_tap_disabled(platform, statics);
        case et::key_up:
            return on_key_up(event);
        case et::flags_changed:
            return on_modifier(platform, statics, proxy, event);
        case et::key_down:
            return on_key_down(platform, statics, proxy, event);
        default:
            return Verdict::pass;
    }
}

void schedule_reread(platform::Platform& platform, Statics& statics) {
    if (!statics.REREAD_ENABLED.load()) return;
    const auto generation = statics.REREAD_GENERATION.fetch_add(1) + 1;
    // A thread that cannot be started only costs this one re-read.
    (void)platform.thread_spawn("lurvin-reread", [&platform, &statics, generation] {
        screen::reread(platform, statics, generation);
    });
}

void watch_secure_input(platform::Platform& platform, Statics& statics) {
    bool previous = false;
    while (!statics.STOP_WATCH.load()) {
        const bool on = platform.secure_input_enabled();
        if (on) statics.CHECK_MISSED_KEYS.store(true);
        if (on != previous && debug::LOG.load(std::memory_order_acquire)) {
            const std::int32_t holder = on ? platform.session_secure_input_pid().value_or(0) : 0;
            debug::log("nhập an toàn: {} (pid {})", on, holder);
        }
        previous = on;
        platform.sleep_for(SECURE_INPUT_POLL);
    }
}

}  // namespace lurvin_app::app::tap
