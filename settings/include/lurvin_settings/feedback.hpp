#pragma once
// The feedback form's state and its sending side: the JSON payload, the POST to the maker's
// server on a thread of its own, and the one result it reports back.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_prefs/settings.hpp"
#include "lurvin_settings/channel.hpp"
#include "lurvin_settings/updater.hpp"

namespace lurvin_settings {
struct SettingsApp;
}

namespace lurvin_settings::feedback {

inline constexpr std::string_view FEEDBACK_HOST = "api.varnek7.dev";
inline constexpr std::string_view FEEDBACK_URL = "https://api.varnek7.dev/api/v1/feedback/lurvin";
inline constexpr std::string_view CONTACT_URL = "https://varnek7.dev/lien-he/";
inline constexpr std::chrono::milliseconds DEADLINE{30'000};  // the whole exchange

enum class Kind : std::uint8_t { Bug, Suggestion, Idea };
std::string_view label(Kind kind);  // "Báo lỗi", "Góp ý", "Ý tưởng mới"
std::string_view wire(Kind kind);   // "bug", "suggestion", "idea"

// What a submission ends in: the server's number (0 when it gave none), or a message.
struct SendResult {
    bool ok = false;
    std::uint64_t id = 0;
    std::string message;
    bool operator==(const SendResult&) const = default;
};

struct State {
    enum class Phase : std::uint8_t { Idle, Sending, Sent, Failed };
    Phase phase = Phase::Idle;
    std::optional<channel::Receiver<SendResult>> rx;  // Sending
    std::uint64_t id = 0;                             // Sent
    std::string message;                              // Failed
};

struct Form {
    std::string title;  // at most 200 characters
    std::string body;   // at most 10000
    std::string app;    // display name of the picked application; empty: none
    std::string name;   // at most 100
    std::string contact;  // at most 200
    std::string client_id;
    std::string last_payload;  // the last payload sent, without its client identifier
    State state;
    bool attach = true;
    bool copied = false;
    Kind kind = Kind::Bug;
};

// The system-information text sent as "log" and shown as the preview.
std::string attachment(const Form& form, const lurvin_prefs::settings::Settings& settings);

// "macOS <version> arm64", or "macOS arm64" when sw_vers says nothing; computed once.
const std::string& platform();
std::string platform_text(const std::optional<std::string>& sw_vers_output);

// 32 lowercase hexadecimal characters.
std::string random_id();

// 16 to 128 bytes of ASCII letters, digits, '-' and '_'.
bool valid_install_id(std::string_view id);

// The compact JSON body, its members in key order; without "clientId" when `client_id` is none.
std::string payload(const Form& form, const lurvin_prefs::settings::Settings& settings,
                    std::optional<std::string_view> client_id);

// Where to send: FEEDBACK_URL while LURVIN_FEEDBACK_URL is unset or empty, its value when that
// is a plain-HTTP address on this machine, and none for any other value: nothing may be sent.
std::optional<std::string> endpoint(std::optional<std::string_view> override_url);

// The result of a request's outcome; texts from the server are bounded.
SendResult result_of(const updater::Outcome& outcome);

// Blocking POST of `body` to `url` within `deadline`.
SendResult post(const std::string& url, const std::string& body,
                std::chrono::milliseconds deadline = DEADLINE);

// The click on "Gửi": repairs `settings.install_id`, builds the payload, decides the client
// identifier and starts the sender thread; `form.state` becomes Sending. Returns at once. A
// refused LURVIN_FEEDBACK_URL makes it Failed at once, and nothing is sent.
void start_send(Form& form, lurvin_prefs::settings::Settings& settings, updater::Repaint repaint);

// Takes the sender's result when it has come: Sending becomes Sent or Failed.
void poll(Form& form);

// --- The page -------------------------------------------------------------------------------

// Longest texts of the fields, in characters.
inline constexpr std::size_t TITLE_LIMIT = 200, BODY_LIMIT = 10000, NAME_LIMIT = 100,
                             CONTACT_LIMIT = 200;

// Title and body both blank: nothing to send.
bool is_empty(const Form& form);
bool is_sending(const Form& form);
std::string_view send_label(const Form& form);
std::string_view body_hint(Kind kind);
// The thank-you text, with the server's number when it gave one.
std::string thanks(std::uint64_t id);
std::string failure_text(std::string_view message);
// What "Sao chép nội dung" puts on the clipboard.
std::string copy_text(const Form& form, const lurvin_prefs::settings::Settings& settings);
// The note under the preview: where it goes and what never goes.
std::string privacy_note();
// The application picker's entries after "Không chọn": the rules' names in rule order.
std::vector<std::string> app_choices(const lurvin_prefs::settings::Settings& settings);
// Back to an empty form, identifiers included.
void reset(Form& form);
// The bytes of `text` that its first `max_chars` characters take.
std::size_t fit(std::string_view text, std::size_t max_chars);

// The feedback page, below the page header.
void page(SettingsApp& app);
// A one-line field as wide as the region, refusing text beyond `limit` characters.
bool input(std::string& text, std::string_view hint, std::size_t limit);

}  // namespace lurvin_settings::feedback
