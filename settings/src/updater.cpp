/*
 * Fetches the newest release from the GitHub REST API with libcurl and turns the answer into an
 * UpdateState for the settings window. One request passes through send, then read_reply and
 * parse_release, which yield either a Release or a Vietnamese message, and last state_after, which
 * compares versions. start_check runs the fetch on a detached thread that reports through a
 * channel, and drain later applies the result on the caller's side, so the worker does not touch
 * the receiver or the state. startup_check makes the same comparison synchronously when the
 * command line asks for it.
 */
#include "lurvin_settings/updater.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "lurvin_prefs/update.hpp"

namespace lurvin_settings::updater {

namespace {

constexpr std::string_view NO_CONNECTION =
    "Không kết nối được tới GitHub. Kiểm tra mạng rồi thử lại.";
constexpr std::string_view NO_RELEASE = "Chưa có bản phát hành nào.";
constexpr std::string_view UNREADABLE = "Dữ liệu từ GitHub không đọc được.";
constexpr std::string_view TOO_LONG = "Dữ liệu từ GitHub quá lớn, không đọc được.";

std::string status_message(long status) {
    return "GitHub trả về lỗi " + std::to_string(status) + ". Thử lại sau.";
}

// Runs before each use of libcurl here, in send and in loopback_http, so neither relies on the
// other having been called first.
void init_curl_once() {
    // Not thread-safe in every libcurl, and requests start on worker threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What write_body knows about one transfer. overflow records that the limit ended the transfer,
// which the libcurl result code alone does not tell.
struct Sink {
    std::string body;
    std::size_t max = 0;
    bool overflow = false;
};

// Takes a whole chunk or none of it. The subtraction in the limit check cannot wrap, because body
// grows only after passing that check and so stays at or below max. With max 100 and 90 bytes
// held, a chunk of 10 is kept and a chunk of 11 sets overflow.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const std::size_t n = size * count;
    // Counted after decompression, so a small gzip reply cannot grow without bound.
    if (n > sink->max - sink->body.size()) {
        sink->overflow = true;
        return 0;  // a short count makes libcurl abort
    }
    sink->body.append(data, n);
    return n;
}

using Easy = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// Accepts decimal digits with a value from 1 to 65535. The cap of five digits bounds the sum at
// 99999, so it cannot overflow; "00080" passes as 80, while "0" and an empty text fail.
bool is_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return false;
    unsigned port = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return false;
        port = port * 10 + static_cast<unsigned>(c - '0');
    }
    return port >= 1 && port <= 65535;
}

// libcurl's own reading of the address must agree: plain HTTP, a loopback host, no user part.
bool curl_agrees_loopback(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    // Gives nullopt both for a part that the address lacks and for a failed read. The text belongs
    // to libcurl, so it is copied before curl_free.
    const auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* text = nullptr;
        if (curl_url_get(u.get(), which, &text, 0) != CURLUE_OK || text == nullptr) {
            return std::nullopt;
        }
        std::string out(text);
        curl_free(text);
        return out;
    };
    const auto host = part(CURLUPART_HOST);
    // An absent scheme or host compares unequal to the literals and so fails the test, while the
    // user, password and options parts have to be absent for it to pass.
    return part(CURLUPART_SCHEME) == "http" && (host == "127.0.0.1" || host == "localhost") &&
           !part(CURLUPART_USER) && !part(CURLUPART_PASSWORD) && !part(CURLUPART_OPTIONS);
}

// A missing key and a value of another type both give an empty string. The type test comes before
// get, which would throw on a number or null.
std::string text_member(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The unsigned test has to come first: is_number_integer is also true for unsigned values, and one
// above the int64 range would turn negative in the second branch. Negative, fractional, textual
// and missing sizes all give 0.
std::uint64_t size_member(const nlohmann::json& object) {
    const auto it = object.find("size");
    if (it == object.end()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return 0;
}

}  // namespace

// Returns how many bytes the first max_chars UTF-8 characters take, or the full size when the text
// is no longer than that. Bytes of the form 10xxxxxx continue a character and are not counted, so
// a cut falls between characters. For "aéb" and a limit of 2, the bytes at 0 and 1 start
// characters, byte 2 continues one, and byte 3 starts the third, so the result is 3.
std::size_t prefix_bytes(std::string_view text, std::size_t max_chars) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts_char = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts_char && chars++ == max_chars) return i;
    }
    return text.size();
}

// The ellipsis comes on top of the limit, so a shortened text holds max_chars + 1 characters.
std::string bounded(std::string text, std::size_t max_chars) {
    const std::size_t keep = prefix_bytes(text, max_chars);
    if (keep < text.size()) {
        text.resize(keep);
        text += "…";
    }
    return text;
}

bool loopback_http(std::string_view url) {
    constexpr std::string_view prefixes[] = {"http://127.0.0.1:", "http://localhost:"};
    const auto prefix = std::find_if(std::begin(prefixes), std::end(prefixes),
                                     [&](std::string_view p) { return url.starts_with(p); });
    if (prefix == std::end(prefixes)) return false;
    // The port must end the host part: "localhost:80@elsewhere" names another host.
    const std::string_view rest = url.substr(prefix->size());
    const std::size_t end = rest.find_first_of("/?#");
    if (!is_port(rest.substr(0, end))) return false;
    // Blanks, controls and backslashes are read differently by different URL parsers.
    if (std::any_of(url.begin(), url.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return b <= 0x20 || b == 0x7f || c == '\\';
        })) {
        return false;
    }
    init_curl_once();
    return curl_agrees_loopback(std::string(url));
}

// Makes one blocking request on the calling thread. A reply with an error status still comes back
// as an HttpReply, since libcurl is not told to fail on it; NoReply means that no complete,
// acceptable reply arrived.
Outcome send(const HttpRequest& request, const ClientSettings& client) {
    init_curl_once();
    Easy easy(curl_easy_init(), curl_easy_cleanup);
    if (!easy) return NoReply::Transport;
    CURL* h = easy.get();

    Headers headers(nullptr, curl_slist_free_all);
    for (const std::string& line : request.headers) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (next == nullptr) return NoReply::Transport;
        // curl_slist_append returns the head of the list, which after the first line is the
        // pointer already held. Ownership is let go before reset, which would otherwise free the
        // list it is about to keep. On failure the old list is still owned and gets freed on
        // return.
        headers.release();
        headers.reset(next);
    }
    // A POST of more than a few bytes would otherwise wait a second for "100 Continue".
    if (request.post) {
        // A header name followed by a colon and nothing else tells libcurl to leave that header
        // out.
        curl_slist* next = curl_slist_append(headers.get(), "Expect:");
        if (next == nullptr) return NoReply::Transport;
        headers.release();
        headers.reset(next);
    }

    // libcurl keeps pointers to the sink, the header list and the POST body rather than copies, so
    // all of them have to live until curl_easy_perform returns.
    Sink sink{{}, client.max_body, false};
    const std::string user_agent(USER_AGENT);
    // A loopback address is fetched over http alone and any other address over https alone.
    // Redirects have to lead to https in both cases.
    const bool plain = loopback_http(request.url);

    // The first option that fails stops the rest from being set and the request from being sent,
    // so a transfer cannot start with, say, certificate checks left unset.
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, plain ? "http" : "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, client.max_redirects);
    set(CURLOPT_PROXY, "");  // an empty proxy also overrides the proxy environment variables
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_USERAGENT, user_agent.c_str());
    set(CURLOPT_ACCEPT_ENCODING, "gzip");
    // A declared length over the limit ends the transfer before any of it is read.
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(client.max_body));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(client.connect_timeout.count()));
    // libcurl has no per-read time-out: less than a byte a second for that long ends it.
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME,
        static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(client.read_timeout)
                              .count()));
    // Limits the whole transfer, including redirects. Without a deadline only the connect and
    // low-speed limits below apply to a slow server.
    if (request.deadline) set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.deadline->count()));
    if (headers) set(CURLOPT_HTTPHEADER, headers.get());
    // The explicit size lets a body that contains zero bytes go out whole, as libcurl would
    // otherwise measure it with strlen.
    if (request.post) {
        set(CURLOPT_POST, 1L);
        set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        set(CURLOPT_POSTFIELDS, request.body.c_str());
    }
    set(CURLOPT_WRITEFUNCTION, &write_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    if (!ok) return NoReply::Transport;

    const CURLcode done = curl_easy_perform(h);
    // Tested before the general failure: the short count from write_body reaches this point as an
    // ordinary write error and would be reported as a lost connection.
    if (sink.overflow || done == CURLE_FILESIZE_EXCEEDED) return NoReply::TooLong;
    if (done != CURLE_OK) return NoReply::Transport;
    long status = 0;
    if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        return NoReply::Transport;
    }
    return HttpReply{status, std::move(sink.body)};
}

// Parses with exceptions turned off. Nullopt means that the text is not JSON at all; valid JSON of
// an unexpected shape gives a Release with empty fields instead.
std::optional<Release> parse_release(std::string_view json) {
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) return std::nullopt;
    Release r;
    if (!doc.is_object()) return r;
    if (const auto assets = doc.find("assets"); assets != doc.end() && assets->is_array()) {
        for (const auto& a : *assets) {
            if (!a.is_object()) continue;
            const auto name = a.find("name");
            const auto url = a.find("browser_download_url");
            // An asset without a textual name and address is left out, and the others are kept.
            if (name == a.end() || !name->is_string() || url == a.end() || !url->is_string()) {
                continue;
            }
            r.assets.push_back({name->get<std::string>(), url->get<std::string>(), size_member(a)});
        }
    }
    std::string tag = text_member(doc, "tag_name");
    // Drops the leading letters, so "v1.2.3" becomes "1.2.3". An empty tag, or one made of nothing
    // but v's, gives npos and an empty version.
    const std::size_t start = tag.find_first_not_of("vV");
    r.version = start == std::string::npos ? std::string() : tag.substr(start);
    r.version = bounded(std::move(r.version), TEXT_LIMIT);
    r.body = bounded(text_member(doc, "body"), NOTES_LIMIT);
    // Not shortened like the texts above, since a cut address would lead somewhere else.
    r.html_url = text_member(doc, "html_url");
    return r;
}

// Fills either the release or the error, not both. A status below 400 goes on to the parser, so an
// empty body there ends as UNREADABLE.
FetchResult read_reply(const Outcome& outcome) {
    if (const NoReply* none = std::get_if<NoReply>(&outcome)) {
        return {std::nullopt, std::string(*none == NoReply::TooLong ? TOO_LONG : NO_CONNECTION)};
    }
    const HttpReply& reply = std::get<HttpReply>(outcome);
    // Has to precede the general test for 400 and above. GitHub answers 404 here when the
    // repository has no published release.
    if (reply.status == 404) return {std::nullopt, std::string(NO_RELEASE)};
    if (reply.status >= 400) return {std::nullopt, status_message(reply.status)};
    auto release = parse_release(reply.body);
    if (!release) return {std::nullopt, std::string(UNREADABLE)};
    return {std::move(release), {}};
}

// Blocks until the reply, a failure or the deadline. api_base is expected without a trailing
// slash, because the path starts with one.
FetchResult fetch_latest(std::string_view api_base, std::chrono::milliseconds deadline) {
    HttpRequest request;
    request.url = std::string(api_base) + "/repos/" + std::string(REPOSITORY) + "/releases/latest";
    request.headers = {"Accept: application/vnd.github+json"};
    request.deadline = deadline;
    return read_reply(send(request));
}

// An error text becomes the failed state. A release that is_newer does not rank above VERSION
// counts as up to date.
UpdateState state_after(FetchResult result) {
    if (!result.release) return UpdateState::failed(std::move(result.error));
    if (lurvin_prefs::update::is_newer(result.release->version, lurvin_prefs::update::VERSION)) {
        return UpdateState::available(std::move(*result.release));
    }
    return UpdateState{UpdateState::Kind::UpToDate, {}, {}};
}

// Returns at once and leaves the state at Checking until drain sees the message. fetch and repaint
// run on the worker thread, so what they capture has to stay valid after this call. fetch must not
// throw, as an exception that leaves a thread function ends the program.
void start_check(std::optional<Receiver>& rx, UpdateState& state, Repaint repaint, Fetch fetch) {
    auto [tx, fresh] = channel::make<UpdateMsg>();
    rx.emplace(std::move(fresh));  // an older check's message now has nowhere to go
    state = UpdateState{UpdateState::Kind::Checking, {}, {}};
    try {
        std::thread([tx = std::move(tx), repaint = std::move(repaint),
                     fetch = std::move(fetch)]() mutable {
            tx.send(UpdateMsg{fetch()});  // refused when a newer check replaced this one
            // Comes after send, so that the frame it asks for can already find the message. An
            // empty repaint is allowed.
            if (repaint) repaint();
        }).detach();
    } catch (const std::system_error&) {
        // No thread, so no message will come; the button must not stay disabled.
        state = UpdateState::failed(std::string(NO_CONNECTION));
    }
}

// Applies the waiting messages in order, so the last one decides the state. Without a receiver the
// state is left alone.
void drain(std::optional<Receiver>& rx, UpdateState& state) {
    if (!rx) return;
    while (auto msg = rx->try_recv()) state = state_after(std::move(msg->checked));
}

// Without the flag it returns the default StartupCheck and makes no request. With it, the call
// blocks on fetch, and a failed fetch gives the same result as being up to date: true and no
// release, with the error text dropped.
StartupCheck startup_check(const std::vector<std::string>& args, const Fetch& fetch) {
    if (std::find(args.begin(), args.end(), "--check-update") == args.end()) return {};
    FetchResult result = fetch();
    if (result.release &&
        lurvin_prefs::update::is_newer(result.release->version, lurvin_prefs::update::VERSION)) {
        return {false, std::move(result.release)};
    }
    return {true, std::nullopt};
}

}  // namespace lurvin_settings::updater
