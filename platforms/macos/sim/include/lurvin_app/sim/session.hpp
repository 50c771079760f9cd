#pragma once
// A simulated macOS login session: a keyboard and mouse, applications with focused text fields,
// one session event tap, Accessibility over the fields, input sources, secure input, a menu bar,
// alerts answered by a script, child processes, and a main run loop with timers and the main
// queue. Deterministic and scriptable, for the tests and for running the input method on Linux.
//
// Time. With `virtual_time` the clock stands still until the main thread (the test) moves it:
// `run_for` fires timers and wakes sleeping threads in time order and, after every step, waits
// until every thread the session started is idle again (asleep, or waiting through the platform).
// A sleep on the main thread moves the clock itself, the way a blocked main thread lets time
// pass. Without `virtual_time` the clock and the sleeps are real.

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lurvin_app/platform.hpp"
#include "lurvin_app/sim/text_field.hpp"

namespace lurvin_app::sim {

struct AppSpec {
    std::int32_t pid = 0;
    std::optional<std::string> bundle_identifier;
    std::optional<std::string> name;
    std::optional<std::string> executable;
    FieldOptions field;
    bool has_field = true;
    // Exposes its focused element only after "AXManualAccessibility" was set on it.
    bool manual_accessibility = false;
    bool string_for_range = true;  // answers "AXStringForRange"
    bool unresponsive = false;     // every Accessibility request times out
    // Answers "AXStringForRange" this much later, with the text it had when asked.
    std::chrono::nanoseconds slow_string_for_range{0};
};

struct MenuItemState {
    std::string title;
    std::optional<std::string> action;
    platform::Target* target = nullptr;
    std::int64_t tag = 0;
    bool state = false;
    bool hidden = false;
    bool enabled = true;
    bool separator = false;
    platform::Menu submenu;
};

struct StatusItemState {
    platform::Menu menu;
    platform::Image image;
    std::string title;
    std::string tooltip;
};

struct ImageState {
    std::uint32_t pixel_width = 0, pixel_height = 0;
    double width = 0, height = 0;
    bool is_template = false;
    std::vector<std::uint8_t> png;  // the picture it was made from
};

// A key of the US (ANSI) layout and whether Shift is held to type it.
struct UsKey {
    std::int64_t code = 0;
    bool shift = false;
    bool operator==(const UsKey&) const = default;
};
// The key that types `c` on the US layout: printable ASCII and the control characters of
// Return, Tab, Delete, Forward Delete, Escape and the Left and Right arrows; none for the rest.
std::optional<UsKey> us_key(char16_t c);

struct ChildState {
    std::string path;
    std::vector<std::string> args;
    bool running = true;
    bool collected = false;
};

class Session final : public platform::Platform {
public:
    struct Options {
        bool virtual_time = true;
        bool trusted = true;
        std::int32_t pid = 4242;
        std::optional<std::string> bundle_identifier = "com.lurvin.Lurvin";
        std::optional<std::string> executable = "/Applications/Lurvin.app/Contents/MacOS/lurvin";
        std::map<std::string, std::string> environment;
        // The latest events kept for `received` and `tap_posted`, each: what tests look at. A
        // session that runs for real keeps none, so that its memory does not grow with typing.
        std::size_t event_history = std::numeric_limits<std::size_t>::max();
    };

    Session();
    explicit Session(Options options);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // ---- The world, as a test script sets it up.
    void add_app(const AppSpec& spec);
    void bring_to_front(std::int32_t pid);  // notifies application_activated observers
    TextField field(std::int32_t pid) const;
    // Lets `read` look at the field of `pid` (an empty one when there is none) without copying
    // it, under the session's lock: `read` must not call the session.
    void read_field(std::int32_t pid, const std::function<void(const TextField&)>& read) const;
    void set_field(std::int32_t pid, std::u16string text,
                   std::optional<std::size_t> caret = std::nullopt);
    std::vector<platform::Event> received(std::int32_t pid) const;  // in order of arrival
    void set_trusted(bool trusted);
    int trust_prompts() const;
    float messaging_timeout(platform::Element element) const;  // 0 when never set
    bool manual_accessibility_set(std::int32_t pid) const;
    void set_secure_input(bool on, std::int32_t holder_pid = 0);
    void add_input_source(const platform::InputSource& source, bool enabled = true);
    void set_environment(const std::string& name, std::optional<std::string> value);
    void add_executable(const std::string& path);
    void set_thread_spawn_fails(bool fails);
    void set_status_button_missing(bool missing);
    std::vector<std::string> thread_names() const;  // threads started through thread_spawn
    std::optional<std::uint32_t> thread_qos(const std::string& name) const;

    // ---- The keyboard and the mouse. Each call returns once the event has reached the
    // application (through the tap when one is running), letting virtual time pass while the
    // tap is busy and sleeping.
    void key_down(std::int64_t keycode, std::uint64_t flags = 0);
    void key_up(std::int64_t keycode, std::uint64_t flags = 0);
    void press(std::int64_t keycode, std::uint64_t flags = 0);
    void type(std::u16string_view text);  // printable ASCII on the US layout; others skipped
    void modifier(std::int64_t keycode, bool down);  // 54..63, as a flags-changed event
    void mouse_down(std::uint32_t type = platform::event_type::left_mouse_down);
    void tap_disabled_by_system(bool by_timeout = true);
    std::uint32_t held_flags() const;

    // ---- What the program did.
    std::vector<platform::Event> tap_posted() const;  // posted at the tap's position
    void clear_tap_posted();
    std::vector<platform::Alert> alerts() const;      // every alert shown, in order
    bool alert_open() const;
    void answer_alert(std::int32_t response);         // closes the open alert; any thread
    // Answers each alert as it opens; nullopt leaves it open for answer_alert.
    void set_alert_answer(std::function<std::optional<std::int32_t>(const platform::Alert&)> fn);
    MenuItemState menu_item(platform::MenuItem item) const;
    std::vector<platform::MenuItem> menu_items(platform::Menu menu) const;
    bool menu_autoenables(platform::Menu menu) const;
    std::vector<platform::StatusItem> status_items() const;
    StatusItemState status_item(platform::StatusItem item) const;
    ImageState image(platform::Image image) const;
    bool click(platform::MenuItem item);  // queues its action; false when hidden or disabled
    void reopen();                        // the delegate's reopen request, on the main queue
    std::vector<std::pair<std::int32_t, ChildState>> children() const;
    void end_child(std::int32_t pid);
    std::int64_t activation_policy() const;
    int activations() const;
    bool terminated() const;

    // ---- Time (main thread).
    void run_for(std::chrono::nanoseconds duration);
    void settle();  // runs the main queue until every started thread is idle; the clock stays
    // While held, work queued for the main thread (application switches, dispatches, menu
    // clicks) waits, as while the main thread is busy elsewhere; the tap thread goes on.
    void hold_main(bool held);
    std::size_t timers_pending() const;

    // ---- platform::Platform.
    platform::TapPort* tap_create(std::uint64_t mask, platform::TapCallback callback) override;
    void tap_enable(platform::TapPort* tap, bool enable) override;
    void tap_invalidate(platform::TapPort* tap) override;
    platform::RunLoop* run_loop_current() override;
    void run_loop_add_tap(platform::RunLoop* loop, platform::TapPort* tap) override;
    void run_loop_run() override;
    void run_loop_stop(platform::RunLoop* loop) override;
    void tap_post(platform::TapProxy proxy, const platform::Event& event) override;
    void post(const platform::Event& event) override;
    void post_to_pid(std::int32_t pid, const platform::Event& event) override;
    std::uint32_t key_down_counter() override;
    bool secure_input_enabled() override;
    std::optional<std::int32_t> session_secure_input_pid() override;

    bool ax_is_trusted(bool prompt) override;
    platform::Element ax_system_wide() override;
    platform::Element ax_application(std::int32_t pid) override;
    platform::AxResult ax_copy_attribute(platform::Element element,
                                         std::string_view attribute) override;
    platform::AxResult ax_copy_parameterized_attribute(platform::Element element,
                                                       std::string_view attribute,
                                                       const platform::AxValue& parameter) override;
    platform::AxError ax_set_attribute(platform::Element element, std::string_view attribute,
                                       const platform::AxValue& value) override;
    platform::AxError ax_set_messaging_timeout(platform::Element element, float seconds) override;

    std::optional<platform::InputSource> input_source_current() override;
    std::vector<platform::InputSource> input_source_list(std::string_view id) override;
    std::int32_t input_source_select(std::string_view id) override;

    void set_activation_policy(std::int64_t policy) override;
    void activate_ignoring_other_apps() override;
    void begin_activity(std::uint64_t options, std::string_view reason) override;
    void terminate() override;
    void set_delegate(platform::Target* target) override;
    platform::StatusItem status_item_create() override;
    void status_item_set_menu(platform::StatusItem item, platform::Menu menu) override;
    bool status_item_has_button(platform::StatusItem item) override;
    void status_button_set_image(platform::StatusItem item, platform::Image image) override;
    void status_button_set_title(platform::StatusItem item, std::string_view title) override;
    void status_button_set_tooltip(platform::StatusItem item, std::string_view tooltip) override;
    platform::Menu menu_create() override;
    void menu_set_autoenables(platform::Menu menu, bool on) override;
    void menu_add_item(platform::Menu menu, platform::MenuItem item) override;
    platform::MenuItem menu_item_create(std::string_view title,
                                        std::optional<std::string_view> action,
                                        platform::Target* target) override;
    platform::MenuItem menu_separator() override;
    void menu_item_set_title(platform::MenuItem item, std::string_view title) override;
    void menu_item_set_tag(platform::MenuItem item, std::int64_t tag) override;
    void menu_item_set_state(platform::MenuItem item, bool on) override;
    void menu_item_set_hidden(platform::MenuItem item, bool hidden) override;
    void menu_item_set_enabled(platform::MenuItem item, bool enabled) override;
    void menu_item_set_submenu(platform::MenuItem item, platform::Menu submenu) override;
    std::optional<platform::Image> image_from_png(std::span<const std::uint8_t> bytes) override;
    void image_set_size(platform::Image image, double width, double height) override;
    void image_set_template(platform::Image image, bool on) override;
    std::int32_t alert_run(const platform::Alert& alert) override;
    std::optional<platform::TextView> window_with_text_view(std::string_view title, double width,
                                                            double height) override;
    std::u16string text_view_string(platform::TextView view) override;
    void text_view_set_string(platform::TextView view, std::u16string_view text) override;
    std::vector<std::string> window_titles() const;
    std::optional<platform::RunningApplication> frontmost_application() override;
    std::optional<platform::RunningApplication> running_application(std::int32_t pid) override;
    bool activate_application(std::int32_t pid, std::uint64_t options) override;
    std::optional<std::string> own_bundle_identifier() override;
    void observe(platform::Notification notification, platform::Target* target,
                 std::string_view selector) override;

    bool is_main_thread() override;
    void run_main_loop() override;
    platform::Timer timer_schedule(double seconds, platform::Target* target,
                                   std::string_view selector, bool repeats) override;
    void timer_invalidate(platform::Timer timer) override;
    void dispatch_async_main(std::function<void()> work) override;
    void dispatch_sync_main(std::function<void()> work) override;

    bool thread_spawn(std::string name, std::function<void()> body) override;
    void thread_set_qos_self(std::uint32_t qos_class, int relative_priority) override;
    void wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock) override;
    void notify(std::condition_variable& cv) override;
    std::chrono::nanoseconds now() override;
    void sleep_for(std::chrono::nanoseconds duration) override;

    std::int32_t own_pid() override;
    std::optional<std::string> executable_path() override;
    std::optional<std::string> environment(std::string_view name) override;
    std::optional<std::int32_t> spawn(const std::string& path,
                                      const std::vector<std::string>& args) override;
    platform::ChildStatus child_try_wait(std::int32_t pid) override;
    void child_wait(std::int32_t pid) override;

    struct State;

private:
    void drain();
    std::unique_ptr<State> s_;
};

}  // namespace lurvin_app::sim
