/*
 * Exercises a simulated macOS session from outside: its clock and timers, threads, main queue,
 * alerts, event taps, accessibility queries, menus, windows and images. Time is virtual unless a
 * test turns that off, so timer dates and wake-ups can be compared exactly. Actions land in a
 * recording target that reads the session's clock, while taps run on a thread of their own and
 * change variables the test reads afterwards. A test registers its applications, observers or taps
 * first, then feeds input, and lets the session run or settle before it looks at queued results.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "lurvin_app/sim/session.hpp"

namespace lurvin_app::sim {
namespace {

using namespace std::chrono_literals;
using platform::Event;
namespace et = platform::event_type;

// A target that notes every action it receives, with the session's clock.
struct Recorder : platform::Target {
    // Keeps a reference, so the session has to be declared before the recorder and outlive it.
    explicit Recorder(Session& s) : session(s) {}
    // The clock is read during delivery, so the entry tells when the action ran, which may be
    // later than when it was due.
    void perform(std::string_view selector, const platform::Sender& sender) override {
        calls.push_back({std::string(selector), session.now(), sender.tag});
    }
    // Reopen requests go into the same list as actions, which keeps their relative order. They
    // have no sender and therefore no tag.
    bool should_handle_reopen(bool) override {
        calls.push_back({"reopen", session.now(), std::nullopt});
        return false;
    }
    struct Call {
        std::string selector;
        std::chrono::nanoseconds at;
        std::optional<std::int64_t> tag;
    };
    Session& session;
    std::vector<Call> calls;
};

constexpr std::int32_t kEditor = 300;

// Registers the application under kEditor, the pid by which tests later ask for its field text and
// received events. Tests that add nothing else can type straight away, without bringing it to the
// front.
void add_editor(Session& s, FieldOptions field = {}) {
    AppSpec app;
    app.pid = kEditor;
    app.bundle_identifier = "com.example.editor";
    app.name = "Editor";
    app.executable = "/Applications/Editor.app/Contents/MacOS/Editor";
    app.field = field;
    s.add_app(app);
}

TEST(SessionTime, TimersFireInTimeOrderOnVirtualTime) {
    Session s;
    Recorder r(s);
    // Scheduled out of due order on purpose: the 0.5 s timer comes third here but must fire first.
    s.timer_schedule(1.0, &r, "tick:", true);
    s.timer_schedule(3.0, &r, "once:", false);
    s.timer_schedule(0.5, &r, "remind:", false);
    const auto dropped = s.timer_schedule(2.0, &r, "never:", false);
    // Invalidated before any time passes, so nothing may appear at 2 s in the result.
    s.timer_invalidate(dropped);

    s.run_for(3s);

    std::vector<std::pair<std::string, std::chrono::nanoseconds>> got;
    for (const auto& c : r.calls) got.emplace_back(c.selector, c.at);
    // The end of the run is inclusive: timers due at exactly 3 s still fire. In that tie the
    // repeating timer, scheduled first, is expected before the one-shot.
    const std::vector<std::pair<std::string, std::chrono::nanoseconds>> want = {
        {"remind:", 500ms}, {"tick:", 1s}, {"tick:", 2s}, {"tick:", 3s}, {"once:", 3s}};
    EXPECT_EQ(got, want);
    EXPECT_EQ(s.now(), 3s);
    EXPECT_EQ(s.timers_pending(), 1u) << "only the repeating timer is left";
}

TEST(SessionTime, SleepingThreadsWakeAtTheirDeadlines) {
    Session s;
    std::mutex mu;
    std::vector<std::pair<std::string, std::chrono::nanoseconds>> woke;
    // The longer sleeper is spawned first, so a wake order that merely followed spawn order would
    // fail the test.
    for (auto [name, delay] : {std::pair{"slow", 80ms}, std::pair{"fast", 20ms}}) {
        // Name and delay are captured by value because the loop variables are gone while the
        // thread still sleeps. The mutex and the result list live outside the loop and can be
        // captured by reference.
        ASSERT_TRUE(s.thread_spawn(name, [&, name = std::string(name), delay = delay] {
            s.sleep_for(delay);
            std::lock_guard lock(mu);
            woke.emplace_back(name, s.now());
        }));
    }
    // Stops between the two deadlines, 20 ms and 80 ms. The second run brings the clock to 100 ms,
    // past both.
    s.run_for(50ms);
    {
        // The sleepers append from their own threads, hence the lock. The inner scope releases it
        // before time runs on, otherwise the slow thread would block on the mutex when it wakes.
        std::lock_guard lock(mu);
        ASSERT_EQ(woke.size(), 1u) << "the 80 ms sleeper must still sleep at 50 ms";
    }
    s.run_for(50ms);
    const std::vector<std::pair<std::string, std::chrono::nanoseconds>> want = {
        {"fast", 20ms}, {"slow", 80ms}};
    EXPECT_EQ(woke, want);
    EXPECT_TRUE(s.thread_names().empty()) << "both threads ended";
}

TEST(SessionTime, MainThreadSleepLetsTimeRunButHoldsTimers) {
    Session s;
    Recorder r(s);
    s.timer_schedule(1.0, &r, "tick:", true);
    // Brings the clock to 2.5 s, past the due times 1 s and 2 s, but no run loop turns meanwhile
    // and so nothing is delivered.
    s.sleep_for(2500ms);  // a stalled main thread
    EXPECT_TRUE(r.calls.empty());
    // Adds no time and only lets the loop deliver what is overdue. The two missed dates collapse
    // into one call.
    s.run_for(0s);
    ASSERT_EQ(r.calls.size(), 1u) << "a late repeating timer fires once";
    // The clock reaches 3.1 s. The next call comes at 3 s, on the original one-second grid, and
    // not at 3.5 s, one second after the late call.
    s.run_for(600ms);
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[1].at, 3s) << "and keeps its rhythm";
}

TEST(SessionMainQueue, SyncFromAnotherThreadRunsWhileAnAlertIsOpen) {
    Session s;
    bool ran_on_main = false;
    // Started before the alert because alert_run blocks the main thread until someone answers. The
    // thread polls in real time until the alert shows.
    std::thread other([&] {
        while (!s.alert_open()) std::this_thread::sleep_for(1ms);
        // Returns after the block has run on the main thread, which at that moment sits inside
        // alert_run. If the open alert did not serve the main queue, the answer below would never
        // be given and the test would hang.
        s.dispatch_sync_main([&] { ran_on_main = s.is_main_thread(); });
        s.answer_alert(platform::alert_first_button + 1);
    });
    const auto answer = s.alert_run({"Câu hỏi", "Chi tiết", {"Đã hiểu", "Không nhắc lại"}});
    // Joining before ran_on_main is read makes the plain bool enough, with no lock or atomic.
    other.join();
    EXPECT_EQ(answer, platform::alert_first_button + 1);
    EXPECT_TRUE(ran_on_main);
    ASSERT_EQ(s.alerts().size(), 1u);
    EXPECT_EQ(s.alerts()[0].buttons[1], "Không nhắc lại");
}

TEST(SessionMainQueue, RealTimeRunLoopFiresTimersUntilTerminated) {
    Session::Options options;
    options.virtual_time = false;
    Session s(options);
    // Ends the main loop from inside a timer call. Without the terminate on the third call,
    // run_main_loop would keep going, since the timer repeats.
    struct Quit : platform::Target {
        explicit Quit(Session& s) : session(s) {}
        void perform(std::string_view, const platform::Sender&) override {
            if (++fired == 3) session.terminate();
        }
        bool should_handle_reopen(bool) override { return false; }
        Session& session;
        int fired = 0;
    } quit(s);
    s.timer_schedule(0.005, &quit, "tick:", true);
    const auto start = s.now();
    s.run_main_loop();
    EXPECT_EQ(quit.fired, 3);
    // Three periods of 5 ms give the lower bound. There is no upper bound because a real clock may
    // run late on a busy machine.
    EXPECT_GE(s.now() - start, 15ms);
}

TEST(SessionMainQueue, ScriptedAnswerAndAsyncWork) {
    Session s;
    // The answer is chosen by the message text. An empty optional means the script has no answer
    // for that alert.
    s.set_alert_answer([](const platform::Alert& a) -> std::optional<std::int32_t> {
        return a.message == "Lurvin đang chạy rồi" ? std::optional(1000) : std::nullopt;
    });
    // Needs no second thread: the script supplies 1000, so the call returns by itself even with an
    // empty button list.
    EXPECT_EQ(s.alert_run({"Lurvin đang chạy rồi", "", {}}), 1000);
    std::vector<int> order;
    s.dispatch_async_main([&] { order.push_back(1); });
    s.dispatch_async_main([&] { order.push_back(2); });
    EXPECT_TRUE(order.empty()) << "async work waits for the run loop";
    s.settle();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

// A tap serviced by a run loop on a thread of its own, as the input method runs it.
struct TapThread {
    // Starts the thread and blocks until it has either created the tap or failed to, so a test can
    // check the tap and type as soon as the object exists.
    explicit TapThread(Session& s, std::uint64_t mask, platform::TapCallback cb) : session(s) {
        std::mutex mu;
        std::condition_variable cv;
        bool ready = false;
        // The mask and the callback are captured by value because the thread goes on using them
        // after the constructor's parameters are gone.
        EXPECT_TRUE(s.thread_spawn("lurvin-tap", [&, mask, cb = std::move(cb)] {
            auto* tap = s.tap_create(mask, cb);
            // Asked for on this thread, so that the tap is attached to the loop that runs below
            // and its callbacks come here and not on the test's thread.
            auto* loop = s.run_loop_current();
            if (tap) s.run_loop_add_tap(loop, tap);
            {
                std::lock_guard lock(mu);
                // The locals shadow the members of the same name, so this-> is needed to hand the
                // values to the waiting constructor.
                this->tap = tap;
                this->loop = loop;
                ready = true;
            }
            s.notify(cv);
            // Without a tap there is nothing to serve. The thread ends and the null member is left
            // for the test to assert on.
            if (!tap) return;
            // Blocks for the life of the object. Once the destructor stops the loop, the tap is
            // invalidated on the thread that created it.
            s.run_loop_run();
            s.tap_invalidate(tap);
        }));
        std::unique_lock lock(mu);
        while (!ready) s.wait(cv, lock);
    }
    // Stopping comes first, because the thread is blocked in its loop. Settling afterwards lets it
    // go on to invalidate the tap. Tests declare the session and the captured variables before
    // this object, so they are still alive here.
    ~TapThread() {
        if (loop) session.run_loop_stop(loop);
        session.settle();
    }
    Session& session;
    platform::TapPort* tap = nullptr;
    platform::RunLoop* loop = nullptr;
};

TEST(SessionTap, PostedEventsReachTheApplicationBeforeThePassedEvent) {
    Session s;
    add_editor(s);
    std::vector<std::uint32_t> seen;
    // The mask has one bit per event type. Key releases are left out, so they go to the
    // application without a callback.
    TapThread tap(s, (1u << et::key_down) | (1u << et::flags_changed),
                  [&](platform::TapProxy proxy, std::uint32_t type, const Event& e) {
                      seen.push_back(type);
                      if (type == et::key_down && e.keycode() == 0) {  // 'a' swallowed
                          // The posted key takes its effect from the text set on it, not from its
                          // key code, so the same code serves for both inserted characters.
                          auto x = Event::keyboard(platform::source_state::private_state, 66, true);
                          x.text = u"á";
                          s.tap_post(proxy, x);
                          return platform::Verdict::swallow;
                      }
                      if (type == et::key_down && e.keycode() == 11) {  // 'b' passes after "-"
                          auto x = Event::keyboard(platform::source_state::private_state, 66, true);
                          x.text = u"-";
                          s.tap_post(proxy, x);
                      }
                      return platform::Verdict::pass;
                  });
    ASSERT_NE(tap.tap, nullptr);
    s.type(u"abc");
    // 'a' is swallowed and replaced by "á", 'b' passes behind the posted "-", and 'c' passes
    // untouched. A posted event that overtook or trailed its key would change this order.
    EXPECT_EQ(s.field(kEditor).text(), u"á-bc");
    EXPECT_EQ(s.tap_posted().size(), 2u);
    // Three calls for three typed keys: the two posted key presses did not come back to the tap
    // that posted them.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{et::key_down, et::key_down, et::key_down}))
        << "key releases are not in the mask";

    s.modifier(56, true);  // left Shift
    ASSERT_EQ(seen.size(), 4u);
    const auto got = s.received(kEditor).back();
    EXPECT_EQ(got.type, et::flags_changed);
    EXPECT_EQ(got.flags, platform::flag::shift | 0x02);
    EXPECT_EQ(got.keycode(), 56);
}

TEST(SessionTap, EventHistoriesKeepOnlyTheLatestEvents) {
    // Zero checks that storing nothing does not stop delivery, and three checks that the oldest
    // entries give way.
    for (const std::size_t kept : {std::size_t{0}, std::size_t{3}}) {
        Session::Options options;
        options.event_history = kept;
        Session s(options);
        add_editor(s);
        TapThread tap(s, 1u << et::key_down, [&](platform::TapProxy proxy, std::uint32_t, const Event&) {
            auto x = Event::keyboard(platform::source_state::private_state, 66, true);
            x.text = u"-";
            s.tap_post(proxy, x);
            return platform::Verdict::swallow;
        });
        s.type(u"abcd");
        EXPECT_EQ(s.field(kEditor).text(), u"----") << "the applications still take every key";
        // Four events are posted, one for each typed key, so a limit of three really has something
        // to drop.
        EXPECT_EQ(s.tap_posted().size(), kept);
        const auto got = s.received(kEditor);
        ASSERT_EQ(got.size(), kept);
        if (kept > 0) {
            // The tap swallows presses only. The release of 'd' still reaches the application, as
            // the last event of all.
            EXPECT_EQ(got.back().type, et::key_up) << "the latest ones";
        }
    }
}

TEST(SessionTap, SecureInputHidesKeysButTheCounterGoesOn) {
    Session s;
    add_editor(s);
    int taps = 0;
    TapThread tap(s, 1u << et::key_down, [&](platform::TapProxy, std::uint32_t, const Event&) {
        ++taps;
        return platform::Verdict::pass;
    });
    s.type(u"ab");
    s.set_secure_input(true, 77);
    EXPECT_EQ(s.session_secure_input_pid(), 77);
    s.type(u"cd");
    s.set_secure_input(false);
    s.type(u"e");
    // 'a', 'b' and 'e' reach the tap, while 'c' and 'd' do not. The counter still reaches 5, so it
    // goes from 2 at 'b' to 5 at 'e', a gap that gives away the two hidden keys.
    EXPECT_EQ(taps, 3);
    EXPECT_EQ(s.key_down_counter(), 5u);
    EXPECT_EQ(s.field(kEditor).text(), u"abcde");
}

TEST(SessionTap, DisabledTapGetsTheNoticeAndLetsKeysByUntilEnabled) {
    Session s;
    add_editor(s);
    std::vector<std::uint32_t> seen;
    // The callback needs the port to re-enable it, but the port exists only once the constructor
    // has returned. It is captured by reference and filled in before the tap is disabled.
    platform::TapPort* port = nullptr;
    TapThread tap(s, 1u << et::key_down, [&](platform::TapProxy, std::uint32_t type, const Event&) {
        seen.push_back(type);
        if (type == et::tap_disabled_by_timeout) s.tap_enable(port, true);
        return platform::Verdict::swallow;
    });
    port = tap.tap;
    s.tap_disabled_by_system();
    s.type(u"a");
    // The notice arrives although the mask asks for key presses only, and it comes before the key.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{et::tap_disabled_by_timeout, et::key_down}));
    EXPECT_EQ(s.field(kEditor).text(), u"") << "the re-enabled tap swallowed the key";
}

TEST(SessionTap, NoTapWithoutTrust) {
    Session::Options options;
    options.trusted = false;
    Session s(options);
    EXPECT_EQ(s.tap_create(1u << et::key_down, {}), nullptr);
    EXPECT_FALSE(s.ax_is_trusted(true));
    // Counts the one explicit request. The refused tap_create did not add a prompt.
    EXPECT_EQ(s.trust_prompts(), 1);
}

TEST(SessionAccessibility, ReadsTheFocusedFieldAndHonoursManualAccessibility) {
    Session s;
    AppSpec browser;
    browser.pid = kEditor;
    browser.name = "Browser";
    browser.manual_accessibility = true;
    browser.string_for_range = false;
    s.add_app(browser);
    s.set_field(kEditor, u"xin chào", 8);
    const auto sys = s.ax_system_wide();
    EXPECT_EQ(s.ax_set_messaging_timeout(sys, 0.15f), platform::AxError::success);
    EXPECT_FLOAT_EQ(s.messaging_timeout(sys), 0.15f);

    // This application exposes no focused element until its manual accessibility attribute is set.
    // The application itself can be read already, which is how the attribute gets set.
    EXPECT_NE(s.ax_copy_attribute(sys, "AXFocusedUIElement").error, platform::AxError::success);
    const auto app = s.ax_copy_attribute(sys, "AXFocusedApplication");
    ASSERT_EQ(app.error, platform::AxError::success);
    const auto app_el = std::get<platform::Element>(*app.value);
    EXPECT_EQ(s.ax_set_attribute(app_el, "AXManualAccessibility", true),
              platform::AxError::success);

    const auto focused = s.ax_copy_attribute(sys, "AXFocusedUIElement");
    ASSERT_EQ(focused.error, platform::AxError::success);
    const auto field = std::get<platform::Element>(*focused.value);
    // The caret stands after all 8 UTF-16 units of "xin chào", reported as an empty range at 8.
    EXPECT_EQ(std::get<platform::Range>(*s.ax_copy_attribute(field, "AXSelectedTextRange").value),
              (platform::Range{8, 0}));
    // Units 4 to 7 are "chào" and lie within the text, so the refusal comes from string_for_range
    // being off and not from a bad range. The whole value stays readable.
    EXPECT_EQ(s.ax_copy_parameterized_attribute(field, "AXStringForRange", platform::Range{4, 4})
                  .error,
              platform::AxError::attribute_unsupported);
    EXPECT_EQ(std::get<std::u16string>(*s.ax_copy_attribute(field, "AXValue").value), u"xin chào");

    s.set_trusted(false);
    // Losing trust also affects an element obtained while trust was still given.
    EXPECT_EQ(s.ax_copy_attribute(field, "AXValue").error, platform::AxError::api_disabled);
}

TEST(SessionAccessibility, StringForRangeIsCutAtTheEnd) {
    Session s;
    add_editor(s);
    s.set_field(kEditor, u"tiếng", 5);
    // Builds the field's element by hand instead of asking for the focus: the pid sits above the
    // low 8 bits, which hold 2. For pid 300 that gives 76802.
    const auto field = platform::Element{(std::uint64_t{kEditor} << 8) | 2};
    // Starts at unit 2 of 5 and asks for 10. The 3 remaining units are returned with success, not
    // an error.
    const auto r = s.ax_copy_parameterized_attribute(field, "AXStringForRange",
                                                     platform::Range{2, 10});
    ASSERT_EQ(r.error, platform::AxError::success);
    EXPECT_EQ(std::get<std::u16string>(*r.value), u"ếng");
}

TEST(SessionShell, InputSourceChangesAndAppSwitchesReachObservers) {
    Session s;
    Recorder r(s);
    add_editor(s);
    AppSpec other;
    other.pid = 301;
    other.bundle_identifier = "com.example.other";
    s.add_app(other);
    s.observe(platform::Notification::input_source_changed, &r, "inputSourceChanged:");
    s.observe(platform::Notification::application_activated, &r, "appActivated:");
    const char* vn = "com.apple.inputmethod.VietnameseSimpleTelex";
    EXPECT_EQ(s.input_source_select(vn), 0);
    // A failed selection must not notify anyone: exactly two calls are expected further down.
    EXPECT_NE(s.input_source_select("com.example.missing"), 0);
    EXPECT_EQ(s.input_source_current()->type, "TISTypeKeyboardInputMode");
    s.bring_to_front(301);
    // Observers are checked after the session has settled, so that pending notifications have been
    // delivered.
    s.settle();
    ASSERT_EQ(r.calls.size(), 2u);
    EXPECT_EQ(r.calls[0].selector, "inputSourceChanged:");
    EXPECT_EQ(r.calls[1].selector, "appActivated:");
    EXPECT_EQ(s.frontmost_application()->bundle_identifier, "com.example.other");
}

TEST(SessionShell, MenuClicksReachTheTargetWithTheirTag) {
    Session s;
    Recorder r(s);
    const auto menu = s.menu_create();
    const auto item = s.menu_item_create("VNI Windows", "charset:", &r);
    s.menu_item_set_tag(item, 2);
    const auto hidden = s.menu_item_create("Chưa gõ được: cấp quyền Trợ năng...", "grant:", &r);
    s.menu_item_set_hidden(hidden, true);
    s.menu_add_item(menu, item);
    s.menu_add_item(menu, hidden);
    EXPECT_TRUE(s.click(item));
    // A hidden item refuses the click and sends no action, so the recorder ends up with a single
    // entry.
    EXPECT_FALSE(s.click(hidden));
    s.settle();
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].selector, "charset:");
    EXPECT_EQ(r.calls[0].tag, 2);
}

TEST(SessionShell, OwnWindowTakesTheKeysWhenInFront) {
    Session s;
    add_editor(s);
    const auto view = s.window_with_text_view("Lurvin: test gõ nhanh (đừng chạm bàn phím)", 640, 220);
    ASSERT_TRUE(view);
    // Opening the window brings the test's own process to the front, ahead of the editor, which is
    // why the keys go to the text view.
    EXPECT_EQ(s.frontmost_application()->pid, s.own_pid());
    s.type(u"Xin chao");
    EXPECT_EQ(s.text_view_string(*view), u"Xin chao");
    s.text_view_set_string(*view, u"");
    // Key code 0 with Shift gives a capital "A", so press works out the character from code and
    // flags.
    s.press(0, platform::flag::shift);
    EXPECT_EQ(s.text_view_string(*view), u"A");
    EXPECT_EQ(s.field(kEditor).text(), u"") << "the editor is behind";
}

TEST(SessionShell, ImagesComeOnlyFromPng) {
    Session s;
    // Only a header, with no image data after it: the size is available without decoding pixels.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0,
                                           13,   'I', 'H', 'D', 'R', 0,    0,    0,    52, 0, 0,
                                           0,    44,  8,   6,   0,   0,    0,    0,    0,  0, 0};
    const auto image = s.image_from_png(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(s.image(*image).pixel_width, 52u);
    EXPECT_EQ(s.image(*image).pixel_height, 44u);
    // Longer than the accepted header, so it is refused for its content and not for being too
    // short.
    const std::vector<std::uint8_t> junk(40, 7);
    EXPECT_FALSE(s.image_from_png(junk));
}

}  // namespace
}  // namespace lurvin_app::sim
