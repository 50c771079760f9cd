/*
 * Builds a feedback submission, posts it as JSON on a background thread and turns the server's
 * answer into a state the form can show. start_send settles the identifiers, serialises form and
 * settings with payload, picks the address with endpoint and starts the thread. The thread owns
 * its copies of the address and body and hands back a SendResult through a channel, without
 * touching the form. poll, called on the drawing side, takes that result and moves the form from
 * Sending to Sent or Failed.
 */
#include "lurvin_settings/feedback.hpp"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "lurvin_core/text.hpp"
#include "lurvin_core/types.hpp"
#include "lurvin_core/unicode.hpp"
#include "lurvin_prefs/process.hpp"
#include "lurvin_prefs/update.hpp"

namespace lurvin_settings::feedback {

using lurvin_prefs::settings::Settings;

namespace {

constexpr std::string_view UNREADABLE = "Máy chủ trả lời không đọc được.";
constexpr std::string_view REFUSED = "Máy chủ không nhận góp ý.";
constexpr std::string_view TOO_LONG = "Máy chủ trả lời quá dài, không đọc được.";
constexpr std::string_view BAD_OVERRIDE =
    "LURVIN_FEEDBACK_URL không phải địa chỉ trên máy này (http://127.0.0.1:cổng hoặc "
    "http://localhost:cổng), nên góp ý chưa được gửi đi đâu. Sửa hoặc bỏ biến môi trường này "
    "rồi thử lại.";

std::string no_connection() {
    // Names the built-in server even when a local address is in use: that is what the user knows.
    return "Không kết nối được tới " + std::string(FEEDBACK_HOST) + ". Kiểm tra mạng rồi thử lại.";
}

std::string status_message(long status) {
    return "Máy chủ trả về lỗi " + std::to_string(status) + ". Thử lại sau.";
}

// Works on code points rather than bytes, so white space of several bytes goes as a whole and no
// letter is cut. Text that is all white space ends with b equal to e and gives an empty string,
// which payload uses to leave out name and contact.
std::string trim(std::string_view s) {
    const std::u32string chars = lurvin_core::text::from_utf8(s);
    std::size_t b = 0;
    std::size_t e = chars.size();
    while (b < e && lurvin_core::unicode::is_white_space(chars[b])) ++b;
    while (e > b && lurvin_core::unicode::is_white_space(chars[e - 1])) --e;
    return lurvin_core::text::to_utf8(std::u32string_view(chars).substr(b, e - b));
}

// One row of the table below. The test is a plain function pointer, which a lambda without
// captures converts to, so the whole table can be constexpr. The array's size is written out: with
// fewer rows than it says, the rest would hold a null pointer that attachment would call.
struct Option {
    std::string_view label;
    bool (*on)(const Settings&);
};

// The options the attachment names, in the order it names them.
constexpr std::array<Option, 20> OPTIONS = {{
    {"đang gõ tiếng Việt", [](const Settings& s) { return s.enabled; }},
    {"kiểm tra chính tả", [](const Settings& s) { return s.config.spell_check; }},
    {"trả lại phím khi sai chính tả", [](const Settings& s) { return s.config.auto_restore; }},
    {"khôi phục từ tiếng Anh chữ lặp",
     [](const Settings& s) { return s.config.restore_double_letters; }},
    {"khôi phục theo từ điển", [](const Settings& s) { return s.config.use_dictionary; }},
    {"giữ từ tiếng Anh thông dụng", [](const Settings& s) { return s.config.english_words; }},
    {"nhận ra từ tiếng Anh theo từ đứng cạnh",
     [](const Settings& s) { return s.config.english_context; }},
    {"w thành ư", [](const Settings& s) { return s.config.w_as_u; }},
    {"chờ đổi w đầu từ", [](const Settings& s) { return s.config.defer_w; }},
    {"[ ] thành ư ơ", [](const Settings& s) { return s.config.bracket_keys; }},
    {"Quick Telex", [](const Settings& s) { return s.config.quick_telex; }},
    {"phụ âm nhanh", [](const Settings& s) { return s.config.quick_consonants; }},
    {"Esc trả lại phím", [](const Settings& s) { return s.config.esc_restore; }},
    {"viết hoa đầu câu", [](const Settings& s) { return s.config.auto_capitalize; }},
    {"bấm nhả Ctrl gõ nguyên văn", [](const Settings& s) { return s.config.ctrl_verbatim; }},
    {"gõ tắt", [](const Settings& s) { return s.config.use_macros; }},
    {"nhớ Việt/Anh theo ứng dụng", [](const Settings& s) { return s.remember_per_app; }},
    {"tạm ngừng với bàn phím chữ khác", [](const Settings& s) { return s.pause_non_latin; }},
    {"sửa chữ ở thanh địa chỉ", [](const Settings& s) { return s.fix_address_bar; }},
    {"sửa tiếp từ cũ", [](const Settings& s) { return s.reedit_word; }},
}};

std::string_view method_name(lurvin_core::config::Method m) {
    switch (m) {
        case lurvin_core::config::Method::Telex: return "Telex";
        case lurvin_core::config::Method::SimpleTelex: return "Simple Telex";
        case lurvin_core::config::Method::Vni: return "VNI";
    }
    // Reached only by a value outside the enumerators.
    return "Telex";
}

// Names the two legacy charsets; any other value adds nothing to the line in attachment.
std::string_view charset_suffix(lurvin_core::charset::Charset cs) {
    switch (cs) {
        case lurvin_core::charset::Charset::Tcvn3: return ", bảng mã TCVN3";
        case lurvin_core::charset::Charset::Vni: return ", bảng mã VNI";
        default: return "";
    }
}

// SipHash-1-3 with a 64-bit result.
std::uint64_t siphash13(std::uint64_t k0, std::uint64_t k1, std::string_view data) {
    // The starting state is the two key halves mixed with SipHash's fixed constants.
    std::uint64_t v0 = k0 ^ 0x736f6d6570736575ull;
    std::uint64_t v1 = k1 ^ 0x646f72616e646f6dull;
    std::uint64_t v2 = k0 ^ 0x6c7967656e657261ull;
    std::uint64_t v3 = k1 ^ 0x7465646279746573ull;
    const auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    const auto round = [&] {
        v0 += v1; v1 = rotl(v1, 13); v1 ^= v0; v0 = rotl(v0, 32);
        v2 += v3; v3 = rotl(v3, 16); v3 ^= v2;
        v0 += v3; v3 = rotl(v3, 21); v3 ^= v0;
        v2 += v1; v1 = rotl(v1, 17); v1 ^= v2; v2 = rotl(v2, 32);
    };
    // Reads n bytes from position at as a little-endian number: the bytes 01 02 give 0x0201. n
    // must not exceed 8, or the shift would pass the width of the result. With n equal to 0 it
    // reads nothing and gives 0.
    const auto word = [&](std::size_t at, std::size_t n) {
        std::uint64_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            m |= static_cast<std::uint64_t>(static_cast<unsigned char>(data[at + i])) << (8 * i);
        }
        return m;
    };
    // Length of the part made of full 8-byte words. The 21-byte message from random_id gives 16
    // here, so two words are mixed in the loop and 5 bytes are left for the last one.
    const std::size_t whole = data.size() / 8 * 8;
    for (std::size_t at = 0; at < whole; at += 8) {
        const std::uint64_t m = word(at, 8);
        v3 ^= m;
        round();
        v0 ^= m;
    }
    // The last word carries the length in its top byte and the leftover bytes below it. At most 7
    // bytes are left, so the two never overlap; when none are left, only the length is mixed in.
    const std::uint64_t last = (static_cast<std::uint64_t>(data.size()) << 56) |
                               word(whole, data.size() - whole);
    v3 ^= last;
    round();
    v0 ^= last;
    // Start of the finalisation, with three rounds against the single round per word above: the 1
    // and 3 of SipHash-1-3.
    v2 ^= 0xff;
    round();
    round();
    round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// The drawn flag marks a key that has been filled, since zero is a possible value for either half.
struct IdKey {
    std::uint64_t k0 = 0, k1 = 0;
    bool drawn = false;
};

// Drawn from the system once per thread; every later use counts the first half up by one.
IdKey next_key() {
    thread_local IdKey key;
    if (key.drawn) {
        // Changes the thread's own key and returns a copy, so successive calls on one thread hash
        // under different keys. The count is unsigned and simply wraps round.
        ++key.k0;
        return key;
    }
    std::array<std::uint64_t, 2> random{};
    // getentropy returns 0 on success. Otherwise random_device fills in, two 32-bit draws for each
    // 64-bit half.
    if (::getentropy(random.data(), sizeof random) != 0) {
        std::random_device device;
        for (auto& r : random) r = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    }
    key = {random[0], random[1], true};
    return key;
}

// Appends the lowest byte first: the value 0x0102 in 4 bytes is added as 02 01 00 00.
void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// 0 stands for "no number" and makes thanks leave it out; a missing, negative, fractional or
// non-numeric id ends up there. Unsigned values are tested first because is_number_integer is true
// for them too, and reading one beyond the signed range as int64_t would not keep its value.
std::uint64_t id_member(const nlohmann::json& reply) {
    const auto it = reply.find("id");
    if (it == reply.end()) return 0;
    if (it->is_number_unsigned()) return it->get<std::uint64_t>();
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return 0;
}

// Bounded: the server may send anything, and the page shows it whole.
std::optional<std::string> message_member(const nlohmann::json& reply) {
    // The reply may be any JSON value, such as an array or a bare string, so the kind is checked
    // before the lookup.
    if (!reply.is_object()) return std::nullopt;
    const auto it = reply.find("message");
    if (it == reply.end() || !it->is_string()) return std::nullopt;
    return updater::bounded(it->get<std::string>(), updater::TEXT_LIMIT);
}

SendResult failure(std::string message) { return {false, 0, std::move(message)}; }

}  // namespace

std::string_view label(Kind kind) {
    switch (kind) {
        case Kind::Bug: return "Báo lỗi";
        case Kind::Suggestion: return "Góp ý";
        case Kind::Idea: return "Ý tưởng mới";
    }
    return "Báo lỗi";
}

// The words sent as "kind" in the payload. They are separate from the labels on screen, which can
// be reworded without changing what the server receives.
std::string_view wire(Kind kind) {
    switch (kind) {
        case Kind::Bug: return "bug";
        case Kind::Suggestion: return "suggestion";
        case Kind::Idea: return "idea";
    }
    return "bug";
}

// The same text serves as the preview on the page, the "log" member of the payload and the end of
// the clipboard copy, so a change here shows in all three. The version is there in every case;
// form.attach decides on the system and the options, while a chosen application is named even with
// form.attach off.
std::string attachment(const Form& form, const Settings& settings) {
    std::string out = "Phiên bản: Lurvin " + std::string(lurvin_prefs::update::VERSION);
    if (form.attach) {
        out += "\nHệ điều hành: " + platform();
        const auto& config = settings.config;
        out += "\nKiểu gõ: ";
        out += method_name(config.method);
        out += config.tone_style == lurvin_core::config::ToneStyle::Modern ? ", dấu kiểu mới (hoà)"
                                                                   : ", dấu kiểu cũ (hòa)";
        out += charset_suffix(config.charset);
        out += "\nĐang bật: ";
        // True once an option has been written: it places the commas and tells whether the list
        // stayed empty.
        bool any = false;
        for (const Option& o : OPTIONS) {
            if (!o.on(settings)) continue;
            if (any) out += ", ";
            out += o.label;
            any = true;
        }
        if (!any) out += "không có";
    }
    if (!form.app.empty()) out += "\nỨng dụng gặp lỗi: " + form.app;
    return out;
}

// The output ends in a line break that trim removes, so "14.5\n" becomes "macOS 14.5 arm64".
// Missing, blank or invalid UTF-8 output gives the name without a version.
std::string platform_text(const std::optional<std::string>& sw_vers_output) {
    if (sw_vers_output && lurvin_core::text::is_valid_utf8(*sw_vers_output)) {
        const std::string version = trim(*sw_vers_output);
        if (!version.empty()) return "macOS " + version + " arm64";
    }
    return "macOS arm64";
}

// The static is filled on the first call, which waits for sw_vers to finish; later calls return
// the same string, a failed lookup included. The reference stays valid because the string is never
// replaced.
const std::string& platform() {
    static const std::string text = [] {
        const auto out = lurvin_prefs::process::run("/usr/bin/sw_vers", {"-productVersion"},
                                                    std::chrono::seconds(3));
        return platform_text(out ? std::optional<std::string>(out->out) : std::nullopt);
    }();
    return text;
}

// Makes 32 lower-case hex digits from two 64-bit hashes of 16 digits each, a form that
// valid_install_id accepts. Both halves hash the same time and process number; the round byte and
// the new key from next_key set them apart.
std::string random_id() {
    static constexpr char HEX[] = "0123456789abcdef";
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    std::string id;
    for (std::uint8_t round = 0; round < 2; ++round) {
        std::string message;
        // A clock set before the epoch counts as 0.
        put_le(message, nanos > 0 ? static_cast<std::uint64_t>(nanos) : 0, 8);
        put_le(message, 0, 8);  // the high half of a 128-bit count
        put_le(message, static_cast<std::uint32_t>(::getpid()), 4);
        message.push_back(static_cast<char>(round));
        const IdKey key = next_key();
        const std::uint64_t digest = siphash13(key.k0, key.k1, message);
        // Takes 4 bits at a time from the top, so leading zeros are kept and each half has its
        // full 16 digits.
        for (int shift = 60; shift >= 0; shift -= 4) id.push_back(HEX[(digest >> shift) & 0xf]);
    }
    return id;
}

// Accepts 16 to 128 ASCII letters, digits, hyphens or underscores. An empty identifier fails on
// length, which is how start_send comes to create the first one.
bool valid_install_id(std::string_view id) {
    if (id.size() < 16 || id.size() > 128) return false;
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Called twice per submission: without client_id to get a text that can be compared with the last
// attempt, then with it for the body that is sent. Blank name and contact are left out, while
// title and body are present even when empty.
std::string payload(const Form& form, const Settings& settings,
                    std::optional<std::string_view> client_id) {
    // The object's map keeps keys in byte order, whatever the order of filling.
    nlohmann::json j = nlohmann::json::object();
    j["body"] = trim(form.body);
    if (client_id) j["clientId"] = std::string(*client_id);
    if (std::string contact = trim(form.contact); !contact.empty()) j["contact"] = contact;
    j["kind"] = std::string(wire(form.kind));
    j["log"] = attachment(form, settings);
    j["machineId"] = settings.install_id;
    if (std::string name = trim(form.name); !name.empty()) j["name"] = name;
    if (form.attach) j["platform"] = platform();
    j["title"] = trim(form.title);
    j["version"] = std::string(lurvin_prefs::update::VERSION);
    // Invalid UTF-8 is written as the replacement character; with the default handler dump would
    // throw on it.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// nullopt means an override was given but refused, and the caller must then send nothing. An
// accepted override has to be valid UTF-8 and pass loopback_http.
std::optional<std::string> endpoint(std::optional<std::string_view> override_url) {
    // An empty variable is no override, as in a shell that cleared it.
    if (!override_url || override_url->empty()) return std::string(FEEDBACK_URL);
    if (lurvin_core::text::is_valid_utf8(*override_url) && updater::loopback_http(*override_url)) {
        return std::string(*override_url);
    }
    return std::nullopt;
}

// The order of the tests matters: a status of 400 or more is a failure even if the body says "ok":
// true, and below 400 only a boolean true in "ok" counts as success. When the server supplies a
// message, it is preferred to the general texts here.
SendResult result_of(const updater::Outcome& outcome) {
    if (const auto* none = std::get_if<updater::NoReply>(&outcome)) {
        return failure(*none == updater::NoReply::TooLong ? std::string(TOO_LONG) : no_connection());
    }
    const updater::HttpReply& reply = std::get<updater::HttpReply>(outcome);
    // With exceptions turned off, a malformed body gives a discarded value, which has to be tested
    // for before the document is used.
    const auto doc = nlohmann::json::parse(reply.body, nullptr, false);
    if (reply.status >= 400) {
        if (auto m = doc.is_discarded() ? std::nullopt : message_member(doc)) {
            return failure(std::move(*m));
        }
        return failure(status_message(reply.status));
    }
    if (doc.is_discarded()) return failure(std::string(UNREADABLE));
    if (doc.is_object()) {
        const auto ok = doc.find("ok");
        if (ok != doc.end() && ok->is_boolean() && ok->get<bool>()) return {true, id_member(doc), {}};
    }
    if (auto m = message_member(doc)) return failure(std::move(*m));
    return failure(std::string(REFUSED));
}

// Blocks until send returns an outcome, which is why start_send calls it from a thread of its own.
SendResult post(const std::string& url, const std::string& body,
                std::chrono::milliseconds deadline) {
    updater::HttpRequest request;
    request.url = url;
    request.post = true;
    request.headers = {"Content-Type: application/json"};
    request.body = body;
    request.deadline = deadline;
    return result_of(updater::send(request));
}

void start_send(Form& form, Settings& settings, updater::Repaint repaint) {
    // The copied note belongs to the failure banner of the previous attempt.
    form.copied = false;
    // The frame that called us saves the repaired identifier with the rest of the settings.
    if (!valid_install_id(settings.install_id)) settings.install_id = random_id();

    // Built after the install identifier is repaired, since that is part of the payload; repairing
    // it later would make an unchanged retry look like new feedback. The client identifier is left
    // out because it is what the comparison decides on.
    const std::string without_client = payload(form, settings, std::nullopt);
    // An unchanged retry keeps its identifier, so the server can tell it is the same feedback.
    if (form.client_id.empty() || without_client != form.last_payload) {
        form.client_id = random_id();
        form.last_payload = without_client;
    }
    std::string body = payload(form, settings, form.client_id);

    const char* env = std::getenv("LURVIN_FEEDBACK_URL");
    auto url = endpoint(env ? std::optional<std::string_view>(env) : std::nullopt);
    if (!url) {
        // Whoever set the variable meant a test server: nothing may go to the real one instead.
        form.state = State{State::Phase::Failed, std::nullopt, 0, std::string(BAD_OVERRIDE)};
        return;
    }

    auto [tx, rx] = channel::make<SendResult>();
    // Set before the thread starts, so the receiver is in place however soon the answer comes.
    // Replacing the state also drops the receiver of an earlier attempt.
    form.state = State{State::Phase::Sending, std::move(rx), 0, {}};
    try {
        std::thread([tx = std::move(tx), url = std::move(*url), body = std::move(body),
                     repaint = std::move(repaint)]() mutable {
            tx.send(post(url, body));  // refused when the form was reset meanwhile
            // Must follow send, so that the frame it asks for finds the result in the channel.
            if (repaint) repaint();
        }).detach();
    } catch (const std::system_error&) {
        form.state = State{State::Phase::Failed, std::nullopt, 0, no_connection()};
    }
}

// Safe to call in any phase: it acts only in Sending and leaves the form as it is while no result
// has arrived. Replacing the whole state drops the receiver, so a result is taken once.
void poll(Form& form) {
    if (form.state.phase != State::Phase::Sending || !form.state.rx) return;
    auto result = form.state.rx->try_recv();
    if (!result) return;
    form.state = result->ok ? State{State::Phase::Sent, std::nullopt, result->id, {}}
                            : State{State::Phase::Failed, std::nullopt, 0,
                                    std::move(result->message)};
}

}  // namespace lurvin_settings::feedback
