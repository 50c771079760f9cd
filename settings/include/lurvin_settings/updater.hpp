#pragma once
// Asking GitHub for the latest release, the HTTP client both network requests of the settings
// program share, and the state of the release check in the window.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lurvin_settings/channel.hpp"

namespace lurvin_settings::updater {

inline constexpr std::string_view REPOSITORY = "varnek7/lurvin";
inline constexpr std::string_view USER_AGENT = "lurvin/0.8.0";
inline constexpr std::string_view GITHUB_API = "https://api.github.com";

// Every request builds its own client with these.
struct ClientSettings {
    std::chrono::milliseconds connect_timeout{10'000};
    std::chrono::milliseconds read_timeout{30'000};  // longest stall once connected
    long max_redirects = 5;
    std::size_t max_body = 8u << 20;  // longest reply body, counted after decompression
};
inline constexpr ClientSettings CLIENT{};

// The whole release check, from the start to the last byte: a server that trickles a byte now
// and then never stalls long enough for the read time-out.
inline constexpr std::chrono::milliseconds CHECK_DEADLINE{60'000};

// Longest texts from a server that are kept or shown, in characters. Release notes may be as
// long as GitHub lets them be; anything else is a line or two.
inline constexpr std::size_t NOTES_LIMIT = 125'000;
inline constexpr std::size_t TEXT_LIMIT = 2'000;

// `text` cut after `max_chars` characters, ending in "…" when something was cut.
std::string bounded(std::string text, std::size_t max_chars);
// The bytes that the first `max_chars` characters of `text` take.
std::size_t prefix_bytes(std::string_view text, std::size_t max_chars);

struct HttpRequest {
    std::string url;
    bool post = false;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;
    std::optional<std::chrono::milliseconds> deadline;  // for the whole exchange
};

struct HttpReply {
    long status = 0;
    std::string body;
};

// Why a request has no reply: a transport failure (lookup, connection, TLS, time-out, too many
// redirects), or a body longer than the client takes.
enum class NoReply : std::uint8_t { Transport, TooLong };
using Outcome = std::variant<HttpReply, NoReply>;

// HTTPS only, verified against the system's roots, no proxy; plain HTTP only to the local host
// (see loopback_http), and redirects only ever to HTTPS.
Outcome send(const HttpRequest& request, const ClientSettings& client = CLIENT);

// "http://127.0.0.1:PORT" or "http://localhost:PORT", then nothing or a path, query or
// fragment: the only plain-HTTP addresses a request may use.
bool loopback_http(std::string_view url);

struct ReleaseAsset {
    std::string name;
    std::string url;
    std::uint64_t size = 0;
    bool operator==(const ReleaseAsset&) const = default;
};

struct Release {
    std::string version;  // tag without leading 'v'/'V'
    std::string body;
    std::string html_url;
    std::vector<ReleaseAsset> assets;
    bool operator==(const Release&) const = default;
};

// A release, or the Vietnamese message of why there is none.
struct FetchResult {
    std::optional<Release> release;
    std::string error;
};

// A JSON reply body as a release; none when it is not JSON. Missing or mistyped fields are
// empty; the version and the notes are bounded.
std::optional<Release> parse_release(std::string_view json);

// The outcome of a request as fetch_latest reports it.
FetchResult read_reply(const Outcome& outcome);

// Blocking, at most `deadline` long; safe on any thread. `api_base` is GitHub's API address.
FetchResult fetch_latest(std::string_view api_base = GITHUB_API,
                         std::chrono::milliseconds deadline = CHECK_DEADLINE);

struct UpdateState {
    enum class Kind : std::uint8_t { Idle, Checking, UpToDate, Available, Failed };
    Kind kind = Kind::Idle;
    Release release;      // Available
    std::string message;  // Failed

    static UpdateState available(Release r) { return {Kind::Available, std::move(r), {}}; }
    static UpdateState failed(std::string m) { return {Kind::Failed, {}, std::move(m)}; }
    bool operator==(const UpdateState&) const = default;
};

// The one message of a check thread.
struct UpdateMsg {
    FetchResult checked;
};

using Receiver = channel::Receiver<UpdateMsg>;
using Repaint = std::function<void()>;
using Fetch = std::function<FetchResult()>;

// What a finished check makes of the window's state: available only when newer than this program.
UpdateState state_after(FetchResult result);

// Replaces `rx` with a new check's channel, sets `state` to Checking and starts a detached thread
// that fetches, sends one message and calls `repaint`.
void start_check(std::optional<Receiver>& rx, UpdateState& state, Repaint repaint,
                 Fetch fetch = [] { return fetch_latest(); });

// Applies every waiting message to `state`, without blocking. The receiver stays.
void drain(std::optional<Receiver>& rx, UpdateState& state);

// --check-update at start: `quit` when the arguments ask for the check and it found nothing
// newer (or failed); otherwise `release` holds a newer release when one was found.
struct StartupCheck {
    bool quit = false;
    std::optional<Release> release;
};
StartupCheck startup_check(const std::vector<std::string>& args,
                           const Fetch& fetch = [] { return fetch_latest(); });

}  // namespace lurvin_settings::updater
