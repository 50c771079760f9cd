#include "lurvin_app/console/console.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <thread>

#include "lurvin_app/console/front.hpp"
#include "lurvin_app/debug.hpp"
#include "lurvin_core/text.hpp"

namespace lurvin_app::console {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view TEST_PREFIX = "TEST";
constexpr std::string_view TEST_END = "TEST XONG: ";
constexpr std::string_view TEST_STOPPED = "TEST DỪNG";
constexpr std::string_view TEST_CANNOT_RUN = "TEST không chạy được";

// ---- The terminal.

constexpr std::string_view ENTER = "\x1b[?1049h\x1b[?25l";  // own screen, no cursor
constexpr std::string_view LEAVE = "\x1b[?25h\x1b[?1049l";

void write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const auto n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A signal handler cannot be handed anything: what it needs to put the terminal back lives
// here, set while the terminal is raw.
struct Saved {
    int fd = -1;
    termios mode{};
};
Saved SAVED;
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT};

void put_back() {
    if (SAVED.fd < 0) return;
    ::tcsetattr(SAVED.fd, TCSANOW, &SAVED.mode);
    (void)!::write(SAVED.fd, LEAVE.data(), LEAVE.size());
}

extern "C" void on_signal(int signal) {
    put_back();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Raw keys and the front end's own screen for as long as it lives.
class Raw {
  public:
    Raw(int in, int out) : out_(out) {
        if (::tcgetattr(in, &SAVED.mode) != 0) return;
        termios raw = SAVED.mode;
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
        raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP | BRKINT);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        SAVED.fd = in;
        for (const int s : SIGNALS) std::signal(s, on_signal);
        ::tcsetattr(in, TCSANOW, &raw);  // keys typed ahead are kept
        write_all(out_, ENTER);
    }
    ~Raw() {
        put_back();
        SAVED.fd = -1;
        for (const int s : SIGNALS) std::signal(s, SIG_DFL);
    }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;

  private:
    int out_;
};

// The screen drawn from the top; no line break after its last line, which would scroll a screen
// as tall as the terminal.
std::string frame(std::string_view screen) {
    if (screen.ends_with('\n')) screen.remove_suffix(1);
    std::string out = "\x1b[H";
    for (std::size_t start = 0;;) {
        const auto end = std::min(screen.find('\n', start), screen.size());
        (out += screen.substr(start, end - start)) += "\x1b[K";
        if (end == screen.size()) break;
        out += "\r\n";
        start = end + 1;
    }
    return out += "\x1b[J";
}

Size terminal_size(int fd) {
    winsize w{};
    if (::ioctl(fd, TIOCGWINSZ, &w) != 0 || w.ws_row == 0 || w.ws_col == 0) return {};
    return {w.ws_row, w.ws_col};
}

// ---- The settings window.

constexpr std::string_view CHECK_UPDATE = "--check-update";

// The settings program the menu starts is a child of the simulated session. At a terminal it
// is started for real when there is a display, so that its window opens and what it changes
// reaches the input method through the settings file. The background release check, which
// would go to the network unasked, stays a simulated child that ends at once.
class SettingsWindows {
  public:
    // Starts what the session started since the last call and tells the session about those
    // that ended. Something to tell the user, or nothing.
    std::string follow(sim::Session& session) {
        std::string notice;
        for (const auto& [child, state] : session.children()) {
            if (!state.running || !started_.insert(child).second) continue;
            if (std::find(state.args.begin(), state.args.end(), CHECK_UPDATE) != state.args.end()) {
                session.end_child(child);
            } else if (const auto pid = start(state.path, state.args)) {
                real_[child] = *pid;
                notice = "The settings window is open.";
            } else {
                session.end_child(child);
                notice = "The settings window cannot open here: it needs an X display.";
            }
        }
        for (auto it = real_.begin(); it != real_.end();) {
            if (::waitpid(it->second, nullptr, WNOHANG) == 0) {
                ++it;
                continue;
            }
            session.end_child(it->first);
            it = real_.erase(it);
        }
        return notice;
    }

  private:
    // Its output would draw over the screen: it goes nowhere.
    static std::optional<pid_t> start(const std::string& path, const std::vector<std::string>& args) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return std::nullopt;
        std::vector<std::string> words{path};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
            posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        }
        pid_t pid = 0;
        const int failed = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed) return std::nullopt;
        return pid;
    }

    std::set<std::int32_t> started_;
    std::map<std::int32_t, pid_t> real_;  // simulated child -> the real process
};

// ---- Lines.

// The line before the caret's line of the front application, read alone: the rest of the text
// may be long.
std::u32string line_just_typed(sim::Session& session) {
    const auto front = session.frontmost_application();
    std::u16string piece;
    session.read_field(front ? front->pid : 0, [&piece](const sim::TextField& field) {
        auto before = std::u16string_view(field.text()).substr(0, field.caret());
        if (before.ends_with(u'\n')) before.remove_suffix(1);
        const auto start = before.rfind(u'\n');
        piece = before.substr(start == std::u16string_view::npos ? 0 : start + 1);
    });
    return platform::from_utf16(piece).value_or(U"");
}

bool typeable(char32_t c) {
    return c == U'\t' || (c >= 0x20 && c < 0x7F);
}

// Characters that show nothing of their own, or act on the text around them: spaces other than
// the plain one, joiners, direction marks and overrides, the byte-order mark, variation
// selectors, tags, and combining marks (which would sit on the quote before them). Control
// characters are named apart.
struct Span {
    char32_t first, last;
};
constexpr Span INVISIBLE[] = {
    {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x0300, 0x036F}, {0x061C, 0x061C},
    {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F},
    {0x115F, 0x1160}, {0x1680, 0x1680}, {0x180B, 0x180E}, {0x2000, 0x200F},
    {0x2028, 0x202F}, {0x205F, 0x206F}, {0x3000, 0x3000}, {0x3164, 0x3164},
    {0xFE00, 0xFE0F}, {0xFEFF, 0xFEFF}, {0xFFF9, 0xFFFB}, {0xE0000, 0xE0FFF},
};

bool invisible(char32_t c) {
    return std::any_of(std::begin(INVISIBLE), std::end(INVISIBLE),
                       [c](const Span& s) { return c >= s.first && c <= s.last; });
}

// Bytes as \x1b (lower case, as C writes them), characters as U+FEFF (upper case, as Unicode
// does).
std::string hex(std::uint32_t value, int digits, bool upper) {
    const char* digit = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(static_cast<std::size_t>(digits), '0');
    for (auto it = out.rbegin(); it != out.rend(); ++it, value >>= 4) *it = digit[value & 0xF];
    return out;
}

std::string name_of(char32_t c) {
    if (c < 0x20 || c == 0x7F) return "\\x" + hex(c, 2, false);
    if ((c >= 0x80 && c < 0xA0) || invisible(c)) return "U+" + hex(c, c > 0xFFFF ? 5 : 4, true);
    return "\"" + lurvin_core::text::to_utf8(c) + "\"";
}

void add_once(std::string& list, const std::string& name) {
    if ((", " + list + ", ").find(", " + name + ", ") != std::string::npos) return;
    (list += list.empty() ? "" : ", ") += name;
}

}  // namespace

Utf8Unit first_unit(std::string_view bytes) {
    if (bytes.empty()) return {};
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length <= bytes.size()) {
        if (const auto one = lurvin_core::text::decode_utf8(bytes.substr(0, length));
            one && one->size() == 1) {
            return {one->front(), length};
        }
    }
    return {std::nullopt, 1};
}

std::size_t Stray::add(std::string_view bytes) {
    const auto unit = first_unit(bytes);
    if (unit.c) {
        add_once(characters, name_of(*unit.c));
    } else if (!bytes.empty()) {
        add_once(not_utf8, "\\x" + hex(static_cast<unsigned char>(bytes[0]), 2, false));
    }
    return unit.size;
}

std::string Stray::describe() const {
    std::string out;
    if (!characters.empty()) out = "not on a US keyboard, not typed: " + characters;
    if (!not_utf8.empty()) (out += out.empty() ? "" : "; ") += "not UTF-8, not typed: " + not_utf8;
    return out;
}

Stray name_stray(std::string_view bytes) {
    Stray stray;
    while (!bytes.empty()) bytes.remove_prefix(stray.add(bytes));
    return stray;
}

void interactive(sim::Session& session, int in, int out) {
    const Raw raw(in, out);
    State state;
    SettingsWindows windows;
    std::string pending;
    std::string shown;
    while (!session.terminated()) {
        if (auto notice = windows.follow(session); !notice.empty()) state.notice = std::move(notice);
        pollfd p{in, POLLIN, 0};
        // A lone Escape waits briefly for the rest of a sequence.
        const int ready = ::poll(&p, 1, pending.empty() ? 50 : 30);
        bool more = false;
        if (ready > 0) {
            char buffer[256];
            const auto n = ::read(in, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && errno == EINTR)) {
                session.terminate();  // the terminal is gone
                break;
            }
            if (n > 0) pending.append(buffer, static_cast<std::size_t>(n));
            more = n > 0;
        }
        while (!pending.empty()) {
            const auto read = keys::decode(pending, !more);
            if (read.kind == keys::Read::Kind::Incomplete) break;
            pending.erase(0, read.used);
            for (const auto& action : step(state, read, look(session, 0))) {
                perform(session, action);
            }
        }
        const auto size = terminal_size(out);
        auto screen = frame(render(look(session, reach_for(size)), state, size));
        if (screen != shown) {
            write_all(out, screen);
            shown = std::move(screen);
        }
    }
}

void lines(sim::Session& session, std::istream& in, std::ostream& out, std::ostream& err) {
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        if (line.ends_with('\r')) line.pop_back();
        Stray stray;
        for (std::string_view rest = line; !rest.empty();) {
            const auto unit = first_unit(rest);
            const auto key = unit.c && typeable(*unit.c) ? sim::us_key(static_cast<char16_t>(*unit.c))
                                                         : std::nullopt;
            if (!key) {
                rest.remove_prefix(stray.add(rest));
                continue;
            }
            session.press(key->code, key->shift ? platform::flag::shift : 0);
            rest.remove_prefix(unit.size);
        }
        if (const auto told = stray.describe(); !told.empty()) {
            err << "lurvin: line " << number << ": " << told << std::endl;
        }
        session.press(keys::code::Return);
        out << lurvin_core::text::to_utf8(line_just_typed(session)) << std::endl;
    }
}

std::string_view log_message(std::string_view line) {
    const auto number = line.find_first_not_of(' ');
    if (number == std::string_view::npos) return {};
    const auto blank = line.find(' ', number);
    return blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
}

void follow(TestProgress& progress, std::string_view message) {
    if (message.starts_with(TEST_STOPPED)) progress.stopped = true;
    if (message.starts_with(TEST_CANNOT_RUN)) {
        progress.summary = "0 passed, 0 failed";
        progress.status = 1;
    }
    if (!message.starts_with(TEST_END)) return;
    // "TEST XONG: <passed> đúng, <failed> sai"
    unsigned long counts[2] = {0, 0};
    std::size_t at = TEST_END.size();
    for (auto& count : counts) {
        at = message.find_first_of("0123456789", at);
        if (at == std::string_view::npos) break;
        while (at < message.size() && message[at] >= '0' && message[at] <= '9') {
            count = count * 10 + static_cast<unsigned long>(message[at++] - '0');
        }
    }
    progress.summary =
        std::to_string(counts[0]) + " passed, " + std::to_string(counts[1]) + " failed";
    // A run in which no case ran proved nothing: it fails like a test that could not run.
    const bool none_ran = counts[0] == 0 && counts[1] == 0;
    progress.status = counts[1] > 0 || progress.stopped || none_ran ? 1 : 0;
}

int typetest(sim::Session& session, const std::string& log, std::ostream& out) {
    if (!debug::LOG.load(std::memory_order_acquire)) {
        out << "The self-test writes its verdicts to the debug log, which could not be opened: "
            << log << "\n0 passed, 0 failed" << std::endl;
        return 1;
    }
    const int fd = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        out << "Cannot read the debug log " << log << "\n0 passed, 0 failed" << std::endl;
        return 1;
    }
    TestProgress progress;
    std::string pending;
    while (!progress.status && !session.terminated()) {
        char buffer[4096];
        const auto n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            std::this_thread::sleep_for(50ms);
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        for (auto end = pending.find('\n'); end != std::string::npos && !progress.status;
             end = pending.find('\n')) {
            const auto message = log_message(std::string_view(pending).substr(0, end));
            if (message.starts_with(TEST_PREFIX)) out << message << std::endl;
            follow(progress, message);
            pending.erase(0, end + 1);
        }
    }
    ::close(fd);
    out << (progress.summary.empty() ? "0 passed, 0 failed" : progress.summary) << std::endl;
    return progress.status.value_or(1);
}

}  // namespace lurvin_app::console
