/*
 * Turns text into single-line log entries and has a background thread write them to a file under
 * the home folder. write() stamps a message and queues it, and writer() takes entries off the
 * queue in order and does the slow file output. A second thread, woken by screen_signal(), waits a
 * moment, reads the focused element's text and logs its tail. The queue, signal count, closed flag
 * and live-thread count are shared under mu_, with one condition variable for each thread.
 * enable() opens the log and publishes it through LOG, and close() lets queued lines drain before
 * it returns.
 */
#include "lurvin_app/debug.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "lurvin_core/text.hpp"

namespace lurvin_app::debug {
namespace {

using namespace std::chrono_literals;

constexpr const char* LOG_FOLDERS[] = {"Library", "Logs", "Lurvin"};
constexpr const char* LOG_FILE = "lurvin.log";
constexpr auto SCREEN_SETTLE = 300ms;  // lets the application draw the keys just typed
constexpr std::size_t SCREEN_CHARS = 60;
constexpr const char* UNREADABLE = "<không đọc được>";

// Adds one character so that a log entry stays on one line and its quotes stay unambiguous.
// Printable characters, accented letters included, go out as plain UTF-8.
void append_escaped(std::string& out, char32_t c) {
    switch (c) {
    case U'"': out += "\\\""; return;
    case U'\\': out += "\\\\"; return;
    case U'\n': out += "\\n"; return;
    case U'\r': out += "\\r"; return;
    case U'\t': out += "\\t"; return;
    default: break;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
    if (control) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(c));
        out += buf;
        return;
    }
    out += lurvin_core::text::to_utf8(c);
}

// Opens one folder below `parent`, making it (0700) when missing; never through a symbolic
// link, so the log cannot be steered to another place.
int open_folder(int parent, const char* name) {
    // A folder that already exists is fine; whether the entry really is a folder is decided by
    // O_DIRECTORY in the open below.
    if (::mkdirat(parent, name, 0700) != 0 && errno != EEXIST) return -1;
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The log file, emptied; -1 when it cannot be had safely.
int open_log_file(const std::string& home) {
    // Each step is opened relative to the descriptor of the folder before it, not by a full path,
    // so swapping a parent midway cannot redirect the walk. The home folder itself may be a
    // symbolic link, since O_NOFOLLOW is not given here.
    int dir = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const char* name : LOG_FOLDERS) {
        if (dir < 0) return -1;
        const int next = open_folder(dir, name);
        ::close(dir);
        // A failed step leaves -1 here, caught at the top of the next round or, for the last
        // folder, just after the loop.
        dir = next;
    }
    if (dir < 0) return -1;
    // Non-blocking only for the open, so that a named pipe in its place cannot hang us.
    const int fd = ::openat(dir, LOG_FILE,
                            O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                            0600);
    ::close(dir);
    if (fd < 0) return -1;
    struct stat st {};
    // The check is made on the open descriptor, so it concerns the very file that will be written.
    // A pipe that has a reader opens without error and is turned away here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fchmod(fd, 0600);  // a file left by an older run may have been readable by others
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// A single write may take only part of the data, so the loop drops what was accepted and goes on
// with the rest.
void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const auto n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;  // the line is lost
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// The text of the focused element, read the way the self-test reads a field it does not own.
std::optional<std::u16string> focused_text(platform::Platform& platform) {
    // Two lookups are chained: the system-wide element gives the focused element, and that gives
    // its value. An error, a missing value or a value of another type at either step ends in
    // nullopt, while an empty field gives an empty string.
    const auto focused = platform.ax_copy_attribute(platform.ax_system_wide(), "AXFocusedUIElement");
    if (focused.error != platform::AxError::success || !focused.value) return std::nullopt;
    const auto* element = std::get_if<platform::Element>(&*focused.value);
    if (!element) return std::nullopt;
    const auto value = platform.ax_copy_attribute(*element, "AXValue");
    if (value.error != platform::AxError::success || !value.value) return std::nullopt;
    const auto* text = std::get_if<std::u16string>(&*value.value);
    if (!text) return std::nullopt;
    return *text;
}

// Lone surrogates become U+FFFD: the screen text is only shown, never used.
std::u32string lossy(std::u16string_view units) {
    std::u32string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair and steps past its second half. D83D DE00 gives 0x10000 +
            // (0x3D << 10) + 0x200 = 0x1F600.
            out.push_back(0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
        } else {
            out.push_back(u >= 0xD800 && u <= 0xDFFF ? U'\uFFFD' : u);
        }
    }
    return out;
}

}  // namespace

std::string quoted(std::string_view utf8) {
    std::string out = "\"";
    for (const char32_t c : lurvin_core::text::from_utf8(utf8)) append_escaped(out, c);
    out += '"';
    return out;
}

std::string line(std::uint64_t millis, std::string_view message) {
    auto digits = std::to_string(millis);
    // Pads the time to eight columns so that messages line up: 1234 gets four spaces in front. A
    // longer number is kept whole and pushes its message to the right.
    std::string out = digits.size() < 8 ? std::string(8 - digits.size(), ' ') : std::string();
    out += digits;
    out += ' ';
    out += message;
    return out;
}

namespace detail {

void append(std::string& out, std::string_view text) { out += text; }
void append(std::string& out, std::u32string_view text) { out += lurvin_core::text::to_utf8(text); }
void append(std::string& out, bool value) { out += value ? "true" : "false"; }

void append(std::string& out, Right value) {
    const auto digits = std::to_string(value.value);
    // Pads on the left only: 42 with width 5 gets three spaces. A number that is already as wide
    // as asked is never cut.
    if (static_cast<int>(digits.size()) < value.width) {
        out.append(static_cast<std::size_t>(value.width) - digits.size(), ' ');
    }
    out += digits;
}

void append(std::string& out, Hex value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(value.value));
    out += buf;
}

void append_debug(std::string& out, std::string_view text) { out += debug::quoted(text); }

void append_debug(std::string& out, std::u32string_view text) {
    out += '"';
    for (const char32_t c : text) append_escaped(out, c);
    out += '"';
}

// In single quotes the escaping is reversed from strings: the apostrophe needs a backslash, and
// the double quote must bypass append_escaped(), which would add one.
void append_debug(std::string& out, char32_t c) {
    out += '\'';
    if (c == U'\'') {
        out += "\\'";
    } else if (c == U'"') {
        out += '"';
    } else {
        append_escaped(out, c);
    }
    out += '\'';
}

}  // namespace detail

// ---- The log.

std::string path(std::string_view home) {
    // Built from the same constants that open_log_file() walks, so both name the same file.
    // Nothing is created or checked here.
    std::string out(home);
    for (const char* name : LOG_FOLDERS) (out += '/') += name;
    return (out += '/') += LOG_FILE;
}

Log::Log(platform::Platform& platform, int fd) : platform_(platform), fd_(fd) {}

std::unique_ptr<Log> Log::open(platform::Platform& platform, std::optional<std::string> home) {
    // Without a home folder the path would be relative to wherever we were started: no log.
    if (!home || home->empty()) return nullptr;
    const int fd = open_log_file(*home);
    if (fd < 0) return nullptr;
    std::unique_ptr<Log> log(new Log(platform, fd));
    // Counted before the thread starts, so that close() waits for it even if it has not run yet.
    // When the spawn fails the count must return to 0, or the destructor would wait forever in
    // close().
    log->alive_ = 1;
    if (!platform.thread_spawn("lurvin-log", [l = log.get()] { l->writer(); })) {
        log->alive_ = 0;
        return nullptr;  // closes the file
    }
    log->start_ = platform.now();
    {
        // The writer is already running and shares this count, so from here on it is changed under
        // the lock.
        std::lock_guard lock(log->mu_);
        ++log->alive_;
    }
    if (platform.thread_spawn("lurvin-log-screen", [l = log.get()] { l->screen_logger(); })) {
        log->screen_started_ = true;
    } else {
        std::lock_guard lock(log->mu_);
        --log->alive_;
    }
    return log;
}

// Both threads must have left before the descriptor is closed, because the writer uses it without
// holding the lock.
Log::~Log() {
    close();
    ::close(fd_);
}

// Returns once both threads have counted themselves out, so it must not be called from either of
// them. A second call finds the count at 0 and returns at once.
void Log::close() {
    {
        std::lock_guard lock(mu_);
        closed_ = true;
    }
    platform_.notify(lines_cv_);
    platform_.notify(signals_cv_);
    // The screen logger may be in its pause; sleeping here lets a simulated clock run on too.
    for (;;) {
        {
            std::lock_guard lock(mu_);
            if (alive_ == 0) break;
        }
        platform_.sleep_for(10ms);
    }
}

void Log::write(std::string message) {
    // Clamped at zero because a negative time would turn into a huge number in the unsigned
    // conversion.
    const auto elapsed = std::max(platform_.now() - start_, std::chrono::nanoseconds(0));
    const auto millis = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    {
        std::lock_guard lock(mu_);
        // Messages that arrive after closing are dropped, so the writer's queue can only shrink
        // from then on.
        if (closed_) return;
        lines_.push_back(line(millis, message));
    }
    platform_.notify(lines_cv_);
}

void Log::screen_signal() {
    if (!screen_started_) return;
    {
        std::lock_guard lock(mu_);
        ++signals_;
    }
    platform_.notify(signals_cv_);
}

// Ends only when the log is closed and the queue is empty, so lines queued before close() are
// still written.
void Log::writer() {
    std::unique_lock lock(mu_);
    for (;;) {
        while (lines_.empty() && !closed_) platform_.wait(lines_cv_, lock);
        if (lines_.empty()) break;
        auto text = std::move(lines_.front());
        lines_.pop_front();
        // The file is written without the lock, so threads calling write() do not wait for the
        // disk. The line was moved out of the queue first, so nothing shared is touched meanwhile.
        lock.unlock();
        text += '\n';
        write_all(fd_, text);
        lock.lock();
    }
    --alive_;
}

void Log::screen_logger() {
    std::unique_lock lock(mu_);
    for (;;) {
        while (signals_ == 0 && !closed_) platform_.wait(signals_cv_, lock);
        // Unlike the writer, this thread leaves pending signals behind when the log closes.
        if (closed_) break;
        lock.unlock();
        platform_.sleep_for(SCREEN_SETTLE);
        lock.lock();
        // Reset after the pause but before the reading, so signals sent during the pause are
        // merged, while one that comes during the reading causes another round.
        signals_ = 0;  // a burst of word ends gives one reading
        lock.unlock();
        std::string shown = UNREADABLE;
        if (const auto text = focused_text(platform_)) {
            const auto chars = lossy(*text);
            const auto keep = std::min(chars.size(), SCREEN_CHARS);
            // Keeps the end of the text, counted in code points rather than bytes: with 100
            // characters it starts at index 40, and with 60 or fewer it keeps them all.
            shown = lurvin_core::text::to_utf8(std::u32string_view(chars).substr(chars.size() - keep));
        }
        log("màn hình: {}", debug::quoted(shown));
        lock.lock();
    }
    --alive_;
}

bool enable(platform::Platform& platform) {
    if (LOG.load(std::memory_order_acquire)) return true;
    auto log = Log::open(platform, platform.environment("HOME"));
    if (!log) return false;
    // Ownership passes to the global pointer. The release store pairs with the acquire loads, so a
    // thread that sees the pointer also sees a fully set up Log.
    LOG.store(log.release(), std::memory_order_release);
    return true;
}

}  // namespace lurvin_app::debug
