#pragma once
// The one seam between the input method and the system it runs in: keyboard events and the
// session event tap, Accessibility, keyboard input sources, the application shell (status item,
// menus, images, alerts, running applications, notifications), the main run loop with timers
// and the main queue, threads, child processes, the environment and a monotonic clock.
// Numbers and names are those of the macOS services behind it (event type 10, field 42, flag
// 0x20000), so the input method reads the same here as against the real thing. The simulated
// session (lurvin_app::sim) implements it on any machine; a macOS implementation sits beside it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace lurvin_app::platform {

namespace event_type {
inline constexpr std::uint32_t left_mouse_down = 1;
inline constexpr std::uint32_t right_mouse_down = 3;
inline constexpr std::uint32_t key_down = 10;
inline constexpr std::uint32_t key_up = 11;
inline constexpr std::uint32_t flags_changed = 12;
inline constexpr std::uint32_t other_mouse_down = 25;
inline constexpr std::uint32_t tap_disabled_by_timeout = 0xFFFFFFFE;
inline constexpr std::uint32_t tap_disabled_by_user_input = 0xFFFFFFFF;
}  // namespace event_type

// Integer fields of an event.
namespace field {
inline constexpr std::uint32_t autorepeat = 8;
inline constexpr std::uint32_t keycode = 9;
inline constexpr std::uint32_t target_pid = 40;  // the process the event goes to; 0 unknown
inline constexpr std::uint32_t source_pid = 41;
inline constexpr std::uint32_t source_user_data = 42;
}  // namespace field

// Bits of an event's flag word; the low bits are the device-dependent ones of each modifier key.
namespace flag {
inline constexpr std::uint64_t shift = 0x20000;
inline constexpr std::uint64_t control = 0x40000;
inline constexpr std::uint64_t option = 0x80000;
inline constexpr std::uint64_t command = 0x100000;
inline constexpr std::uint64_t numeric_pad = 0x200000;
}  // namespace flag

// Event source states: what an event claims to come from.
namespace source_state {
inline constexpr std::int32_t private_state = -1;
inline constexpr std::int32_t combined = 0;
inline constexpr std::int32_t hid = 1;
}  // namespace source_state

// One Quartz event, as a value. Fields never set read as 0.
struct Event {
    std::uint32_t type = 0;
    std::uint64_t flags = 0;
    std::u16string text;  // the Unicode string a keyboard event carries
    std::int32_t source = source_state::combined;
    std::int64_t timestamp_ns = 0;  // set when the event is posted
    std::vector<std::pair<std::uint32_t, std::int64_t>> fields;

    static Event keyboard(std::int32_t source, std::int64_t keycode, bool down);
    std::int64_t integer_field(std::uint32_t f) const;
    void set_integer_field(std::uint32_t f, std::int64_t value);
    std::int64_t keycode() const { return integer_field(field::keycode); }
    bool operator==(const Event&) const = default;
};

enum class Verdict { pass, swallow };
struct TapPort;    // a session event tap
struct RunLoop;    // the run loop of one thread
struct TapProxyT;  // where the event being handled is in the stream
using TapProxy = TapProxyT*;
using TapCallback = std::function<Verdict(TapProxy, std::uint32_t type, const Event&)>;

// Accessibility.
struct Element {
    std::uint64_t id = 0;
    bool operator==(const Element&) const = default;
};
struct Range {
    std::int64_t location = 0;
    std::int64_t length = 0;
    bool operator==(const Range&) const = default;
};
using AxValue = std::variant<std::u16string, bool, Range, Element, std::int64_t>;
enum class AxError : std::int32_t {
    success = 0,
    failure = -25200,
    illegal_argument = -25201,
    cannot_complete = -25204,
    attribute_unsupported = -25205,
    no_value = -25212,
    api_disabled = -25211,
};
struct AxResult {
    AxError error = AxError::failure;
    std::optional<AxValue> value;
};

struct InputSource {
    std::optional<std::string> id;
    std::optional<std::string> localized_name;
    std::optional<bool> ascii_capable;
    std::optional<std::string> type;  // e.g. "TISTypeKeyboardLayout"
};

struct RunningApplication {
    std::int32_t pid = 0;
    std::optional<std::string> bundle_identifier;
    std::optional<std::string> localized_name;
    std::optional<std::string> executable_path;
};

// Handles of the application shell's objects; 0 is none.
struct Menu { std::uint32_t id = 0; };
struct MenuItem { std::uint32_t id = 0; };
struct Image { std::uint32_t id = 0; };
struct StatusItem { std::uint32_t id = 0; };
struct Timer { std::uint32_t id = 0; };
struct TextView { std::uint32_t id = 0; };

struct Alert {
    std::string message;
    std::string informative;
    std::vector<std::string> buttons;  // none: the system's single default button
};
inline constexpr std::int32_t alert_first_button = 1000;

// Who sent an action: a menu item (with its tag), a timer or a notification.
struct Sender {
    std::optional<std::int64_t> tag;
};

// The receiver of every menu action, timer and notification, and the application's delegate.
class Target {
public:
    virtual ~Target() = default;
    virtual void perform(std::string_view selector, const Sender& sender) = 0;
    // applicationShouldHandleReopen:hasVisibleWindows:
    virtual bool should_handle_reopen(bool has_visible_windows) = 0;
};

enum class Notification { application_activated, input_source_changed };
enum class ChildStatus { running, exited, failed };

class Platform {
public:
    virtual ~Platform() = default;

    // Event tap and event posting.
    virtual TapPort* tap_create(std::uint64_t mask, TapCallback callback) = 0;  // session, head
    virtual void tap_enable(TapPort* tap, bool enable) = 0;
    virtual void tap_invalidate(TapPort* tap) = 0;  // invalidates and releases the port
    virtual RunLoop* run_loop_current() = 0;
    virtual void run_loop_add_tap(RunLoop* loop, TapPort* tap) = 0;
    virtual void run_loop_run() = 0;  // the calling thread's loop, until stopped
    virtual void run_loop_stop(RunLoop* loop) = 0;
    virtual void tap_post(TapProxy proxy, const Event& event) = 0;     // at the tap's position
    virtual void post(const Event& event) = 0;                         // at the HID location
    virtual void post_to_pid(std::int32_t pid, const Event& event) = 0;
    virtual std::uint32_t key_down_counter() = 0;  // HID system state, key-down events
    virtual bool secure_input_enabled() = 0;
    virtual std::optional<std::int32_t> session_secure_input_pid() = 0;

    // Accessibility.
    virtual bool ax_is_trusted(bool prompt) = 0;
    virtual Element ax_system_wide() = 0;
    virtual Element ax_application(std::int32_t pid) = 0;
    virtual AxResult ax_copy_attribute(Element element, std::string_view attribute) = 0;
    virtual AxResult ax_copy_parameterized_attribute(Element element, std::string_view attribute,
                                                     const AxValue& parameter) = 0;
    virtual AxError ax_set_attribute(Element element, std::string_view attribute,
                                     const AxValue& value) = 0;
    virtual AxError ax_set_messaging_timeout(Element element, float seconds) = 0;

    // Keyboard input sources.
    virtual std::optional<InputSource> input_source_current() = 0;
    virtual std::vector<InputSource> input_source_list(std::string_view id) = 0;  // enabled only
    virtual std::int32_t input_source_select(std::string_view id) = 0;  // 0 when selected

    // Application shell.
    virtual void set_activation_policy(std::int64_t policy) = 0;
    virtual void activate_ignoring_other_apps() = 0;
    virtual void begin_activity(std::uint64_t options, std::string_view reason) = 0;
    virtual void terminate() = 0;
    virtual void set_delegate(Target* target) = 0;
    virtual StatusItem status_item_create() = 0;
    virtual void status_item_set_menu(StatusItem item, Menu menu) = 0;
    virtual bool status_item_has_button(StatusItem item) = 0;
    virtual void status_button_set_image(StatusItem item, Image image) = 0;
    virtual void status_button_set_title(StatusItem item, std::string_view title) = 0;
    virtual void status_button_set_tooltip(StatusItem item, std::string_view tooltip) = 0;
    virtual Menu menu_create() = 0;
    virtual void menu_set_autoenables(Menu menu, bool on) = 0;
    virtual void menu_add_item(Menu menu, MenuItem item) = 0;
    virtual MenuItem menu_item_create(std::string_view title, std::optional<std::string_view> action,
                                      Target* target) = 0;
    virtual MenuItem menu_separator() = 0;
    virtual void menu_item_set_title(MenuItem item, std::string_view title) = 0;
    virtual void menu_item_set_tag(MenuItem item, std::int64_t tag) = 0;
    virtual void menu_item_set_state(MenuItem item, bool on) = 0;
    virtual void menu_item_set_hidden(MenuItem item, bool hidden) = 0;
    virtual void menu_item_set_enabled(MenuItem item, bool enabled) = 0;
    virtual void menu_item_set_submenu(MenuItem item, Menu submenu) = 0;
    virtual std::optional<Image> image_from_png(std::span<const std::uint8_t> bytes) = 0;
    virtual void image_set_size(Image image, double width, double height) = 0;
    virtual void image_set_template(Image image, bool on) = 0;
    virtual std::int32_t alert_run(const Alert& alert) = 0;  // modal; alert_first_button + index
    // A titled, closable window of this application holding one plain text view (spelling
    // correction and every substitution off), made first responder, centred and brought front.
    virtual std::optional<TextView> window_with_text_view(std::string_view title, double width,
                                                          double height) = 0;
    virtual std::u16string text_view_string(TextView view) = 0;
    virtual void text_view_set_string(TextView view, std::u16string_view text) = 0;
    virtual std::optional<RunningApplication> frontmost_application() = 0;
    virtual std::optional<RunningApplication> running_application(std::int32_t pid) = 0;
    virtual bool activate_application(std::int32_t pid, std::uint64_t options) = 0;
    virtual std::optional<std::string> own_bundle_identifier() = 0;
    virtual void observe(Notification notification, Target* target, std::string_view selector) = 0;

    // Main run loop, timers and the main queue.
    virtual bool is_main_thread() = 0;
    virtual void run_main_loop() = 0;  // until terminate
    virtual Timer timer_schedule(double seconds, Target* target, std::string_view selector,
                                 bool repeats) = 0;
    virtual void timer_invalidate(Timer timer) = 0;
    virtual void dispatch_async_main(std::function<void()> work) = 0;
    virtual void dispatch_sync_main(std::function<void()> work) = 0;

    // Threads and the clock. Waits that another thread ends go through wait/notify, so that a
    // session running in virtual time knows which threads are idle.
    virtual bool thread_spawn(std::string name, std::function<void()> body) = 0;  // detached
    virtual void thread_set_qos_self(std::uint32_t qos_class, int relative_priority) = 0;
    virtual void wait(std::condition_variable& cv, std::unique_lock<std::mutex>& lock) = 0;
    virtual void notify(std::condition_variable& cv) = 0;
    virtual std::chrono::nanoseconds now() = 0;  // monotonic
    virtual void sleep_for(std::chrono::nanoseconds duration) = 0;  // the whole duration

    // Processes and the environment.
    virtual std::int32_t own_pid() = 0;
    virtual std::optional<std::string> executable_path() = 0;
    virtual std::optional<std::string> environment(std::string_view name) = 0;
    virtual std::optional<std::int32_t> spawn(const std::string& path,
                                              const std::vector<std::string>& args) = 0;
    virtual ChildStatus child_try_wait(std::int32_t pid) = 0;
    virtual void child_wait(std::int32_t pid) = 0;
};

// UTF-16 as events and Accessibility carry it; a value outside Unicode becomes U+FFFD.
std::u16string to_utf16(std::u32string_view text);
// Strict: nullopt for a lone surrogate.
std::optional<std::u32string> from_utf16(std::u16string_view units);

}  // namespace lurvin_app::platform
