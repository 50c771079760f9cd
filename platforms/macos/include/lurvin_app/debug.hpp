#pragma once
// The diagnostic log: keys, engine answers, application switches, tap events and the focused
// text after each word, for developers and the typing self-test. Off unless asked for; then
// every log site costs one atomic load and formats nothing. When on, log sites only format a
// line and hand it to the writer thread "lurvin-log"; nobody on the key path waits for the disk.
// The file records what the user types, so it is private: folder 0700, file 0600.

#include <atomic>
#include <concepts>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lurvin_app/platform.hpp"

namespace lurvin_app::debug {

// ---- Arguments of a log line, formatted only when the line is written.
template <class T> struct Dbg { const T& value; };        // debug form: strings quoted
template <class T> Dbg<T> dbg(const T& value) { return {value}; }
struct Right { std::uint64_t value; int width; };         // right-aligned decimal
inline Right right(std::uint64_t value, int width) { return {value, width}; }
struct Hex { std::uint64_t value; };                      // "0x" and lower-case hex digits
inline Hex hex(std::uint64_t value) { return {value}; }
template <class F> struct Lazy { F make; };               // any text, made on demand
template <class F> Lazy<F> lazy(F make) { return {std::move(make)}; }

// A text as a quoted literal: the quote, the backslash, line breaks, tabs and other
// non-printable characters escaped with a backslash.
std::string quoted(std::string_view utf8);
// The line the writer gets: the milliseconds right-aligned in 8 columns, a blank, the message.
std::string line(std::uint64_t millis, std::string_view message);

namespace detail {
void append(std::string& out, std::string_view text);
void append(std::string& out, std::u32string_view text);
void append(std::string& out, bool value);
void append(std::string& out, Right value);
void append(std::string& out, Hex value);
template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char32_t>)
void append(std::string& out, T value) { out += std::to_string(value); }
inline void append(std::string& out, const char* text) { append(out, std::string_view(text)); }
inline void append(std::string& out, const std::string& t) { append(out, std::string_view(t)); }
inline void append(std::string& out, const std::u32string& t) { append(out, std::u32string_view(t)); }
template <class F> void append(std::string& out, const Lazy<F>& value) { append(out, value.make()); }

void append_debug(std::string& out, std::string_view text);
void append_debug(std::string& out, std::u32string_view text);
void append_debug(std::string& out, char32_t c);
inline void append_debug(std::string& out, const std::string& t) { append_debug(out, std::string_view(t)); }
inline void append_debug(std::string& out, const std::u32string& t) { append_debug(out, std::u32string_view(t)); }
template <class T> void append_debug(std::string& out, const T& value) { append(out, value); }
template <class T> void append_debug(std::string& out, const std::optional<T>& value) {
    if (!value) {
        out += "None";
        return;
    }
    out += "Some(";
    append_debug(out, *value);
    out += ')';
}
template <class T> void append_debug(std::string& out, const std::vector<T>& values) {
    out += '[';
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i) out += ", ";
        append_debug(out, values[i]);
    }
    out += ']';
}
template <class T> void append(std::string& out, const Dbg<T>& value) { append_debug(out, value.value); }
}  // namespace detail

// Each "{}" of the pattern takes the next argument.
inline void format_into(std::string& out, std::string_view pattern) { out += pattern; }
template <class A, class... Rest>
void format_into(std::string& out, std::string_view pattern, const A& first, const Rest&... rest) {
    const auto at = pattern.find("{}");
    if (at == std::string_view::npos) {
        out += pattern;
        return;
    }
    out += pattern.substr(0, at);
    detail::append(out, first);
    format_into(out, pattern.substr(at + 2), rest...);
}

// The log file under a home folder: "Library/Logs/Lurvin/lurvin.log".
std::string path(std::string_view home);

// One log: its start instant, the channel of lines to the writer, and the screen logger.
class Log {
public:
    // Opens "Library/Logs/Lurvin/lurvin.log" under `home`, emptied, and starts the threads.
    // Null when logging cannot be set up: no home folder, a folder or file that cannot be made
    // or opened (or is a symbolic link), or a writer thread that cannot be started.
    static std::unique_ptr<Log> open(platform::Platform& platform, std::optional<std::string> home);
    ~Log();  // ends both threads after the lines already sent are written
    // Writes the lines already sent and ends both threads; lines sent later are dropped. For a
    // process about to end while other threads may still log.
    void close();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    template <class... A> void log(std::string_view pattern, const A&... args) {
        std::string message;
        format_into(message, pattern, args...);
        write(std::move(message));
    }
    void write(std::string message);
    bool has_screen_logger() const { return screen_started_; }
    void screen_signal();  // the focused text is logged once things have settled

private:
    Log(platform::Platform& platform, int fd);
    void writer();
    void screen_logger();

    platform::Platform& platform_;
    const int fd_;
    std::chrono::nanoseconds start_{0};
    bool screen_started_ = false;
    std::mutex mu_;
    std::condition_variable lines_cv_, signals_cv_, ended_cv_;
    std::deque<std::string> lines_;
    int signals_ = 0;
    bool closed_ = false;
    int alive_ = 0;
};

// The process's log; set at most once, never cleared.
inline std::atomic<Log*> LOG{nullptr};

// Sets the process's log up under HOME (none without HOME). Whether logging is on afterwards.
bool enable(platform::Platform& platform);

template <class... A> void log(std::string_view pattern, const A&... args) {
    if (auto* l = LOG.load(std::memory_order_acquire)) l->log(pattern, args...);
}

inline void screen_signal() {
    if (auto* l = LOG.load(std::memory_order_acquire)) l->screen_signal();
}

}  // namespace lurvin_app::debug
