#include "lurvin_prefs/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

#include "fd.hpp"

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

extern char** environ;

namespace lurvin_prefs::process {

namespace {

using fd::Fd;
using Clock = std::chrono::steady_clock;

// Our descriptors must not sit on 0, 1 or 2 (possible when the process was started with a
// standard stream closed): the child's dup2 onto those numbers would then overwrite each other.
int above_std_streams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return moved;
}

bool make_pipe(int fds[2]) {
#if defined(__linux__)
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
#else
    if (::pipe(fds) != 0) return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
    fds[0] = above_std_streams(fds[0]);
    fds[1] = above_std_streams(fds[1]);
    if (fds[0] < 0 || fds[1] < 0) {
        if (fds[0] >= 0) ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        return false;
    }
    return true;
}

class FileActions {
public:
    FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
    FileActions(const FileActions&) = delete;
    FileActions& operator=(const FileActions&) = delete;
    ~FileActions() {
        if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
    }
    bool ok() const { return ok_; }
    bool dup2(int from, int to) {
        return ok_ && ::posix_spawn_file_actions_adddup2(&actions_, from, to) == 0;
    }
    const posix_spawn_file_actions_t* get() const { return ok_ ? &actions_ : nullptr; }

private:
    posix_spawn_file_actions_t actions_{};
    bool ok_ = false;
};

// A child run for its output leads a process group of its own, so that a hung one can be
// killed together with whatever it started.
class SpawnAttr {
public:
    SpawnAttr() {
        ok_ = ::posix_spawnattr_init(&attr_) == 0 &&
              ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETPGROUP) == 0 &&
              ::posix_spawnattr_setpgroup(&attr_, 0) == 0;
    }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
    ~SpawnAttr() { ::posix_spawnattr_destroy(&attr_); }
    bool ok() const { return ok_; }
    const posix_spawnattr_t* get() const { return &attr_; }

private:
    posix_spawnattr_t attr_{};
    bool ok_ = false;
};

Spawned start(const std::string& program, const std::vector<std::string>& args,
              const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr = nullptr) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Spawned s;
    const int rc = ::posix_spawn(&s.pid, program.c_str(), actions, attr, argv.data(), environ);
    if (rc != 0) {
        s.pid = -1;
        s.error = rc;
    }
    return s;
}

void reap_in_background(pid_t pid) {
    try {
        std::thread([pid] { wait(pid); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child is reaped by nobody; nothing else to do.
    }
}

int milliseconds_until(Clock::time_point end) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
}

// Reads the child's output until it closes it or the deadline passes; gives false on the
// deadline. What lies past the cap is read and dropped, so the child never blocks on a
// full pipe and memory never grows with it.
bool read_output(int fd, std::string& out, Clock::time_point end) {
    char buf[8192];
    for (;;) {
        struct pollfd ready {fd, POLLIN, 0};
        const int left = milliseconds_until(end);
        if (left == 0) return false;
        const int rc = ::poll(&ready, 1, left);
        if (rc < 0 && errno == EINTR) continue;
        if (rc == 0) return false;
        if (rc < 0) return true;  // nothing more can be read; the wait decides
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, std::min(static_cast<std::size_t>(n), OUTPUT_CAP - out.size()));
        } else if (n == 0 || errno != EINTR) {
            return true;
        }
    }
}

enum class Waited { Ended, Late, Lost };

// Waits for the child until `end`; `status` is set when it has ended. Lost when it cannot be
// waited for (already collected): it must then never be signalled, as its id may be reused.
Waited wait_until(pid_t pid, Clock::time_point end, int& status) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t rc = ::waitpid(pid, &status, WNOHANG);
        if (rc == pid) return Waited::Ended;
        if (rc < 0 && errno == EINTR) continue;
        if (rc < 0) return Waited::Lost;
        if (Clock::now() >= end) return Waited::Late;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, end - Clock::now()));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// A killed child ends at once, unless it waits on the kernel (a hung disk or network file
// system); it gets a moment, and after that a thread of its own, so that the caller goes on.
void kill_and_reap(pid_t pid) {
    // The group is the child's own (its id is the child's, which nobody else can hold while
    // the child is not reaped), so this reaches nothing of ours.
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    int status = 0;
    if (wait_until(pid, Clock::now() + std::chrono::seconds(1), status) == Waited::Late)
        reap_in_background(pid);
}

}  // namespace

Spawned spawn(const std::string& program, const std::vector<std::string>& args) {
    return start(program, args, nullptr);
}

Spawned spawn_detached(const std::string& program, const std::vector<std::string>& args) {
    Spawned s = spawn(program, args);
    if (s.ok()) reap_in_background(s.pid);
    return s;
}

std::optional<Output> run(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds deadline, Stderr err) {
    const Clock::time_point end = Clock::now() + deadline;
    Fd null(above_std_streams(::open("/dev/null", O_RDWR | O_CLOEXEC)));
    if (!null) return std::nullopt;
    int fds[2];
    if (!make_pipe(fds)) return std::nullopt;
    Fd read_end(fds[0]);
    Fd write_end(fds[1]);

    FileActions actions;
    if (!actions.dup2(null.get(), 0) || !actions.dup2(write_end.get(), 1)) return std::nullopt;
    if (err == Stderr::Null && !actions.dup2(null.get(), 2)) return std::nullopt;
    const SpawnAttr attr;

    const Spawned s = start(program, args, actions.get(), attr.ok() ? attr.get() : nullptr);
    // Our copy of the write end must go before reading, or the end of the output never comes.
    write_end.reset();
    null.reset();
    if (!s.ok()) return std::nullopt;

    // Read everything first: waiting before the child has written all would deadlock as soon
    // as its output fills the pipe.
    Output result;
    const bool closed = read_output(read_end.get(), result.out, end);
    // Closing now lets a child that still writes end on a broken pipe.
    read_end.reset();

    const Waited waited = closed ? wait_until(s.pid, end, result.status) : Waited::Late;
    if (waited == Waited::Late) kill_and_reap(s.pid);
    if (waited != Waited::Ended) return std::nullopt;
    return result;
}

WaitState try_wait(pid_t pid) {
    for (;;) {
        int status = 0;
        const pid_t rc = ::waitpid(pid, &status, WNOHANG);
        if (rc == 0) return WaitState::Running;
        if (rc == pid) return WaitState::Ended;
        if (rc < 0 && errno == EINTR) continue;
        return WaitState::Failed;
    }
}

std::optional<int> wait(pid_t pid) {
    for (;;) {
        int status = 0;
        const pid_t rc = ::waitpid(pid, &status, 0);
        if (rc == pid) return status;
        if (rc < 0 && errno == EINTR) continue;
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> current_exe() {
#if defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buf(size, '\0');
    if (size == 0 || _NSGetExecutablePath(buf.data(), &size) != 0) return std::nullopt;
    buf.resize(std::strlen(buf.c_str()));
    char resolved[PATH_MAX];
    if (::realpath(buf.c_str(), resolved) != nullptr) return std::filesystem::path(resolved);
    return std::filesystem::path(buf);
#else
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || p.empty()) return std::nullopt;
    return p;
#endif
}

std::string error_text(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace lurvin_prefs::process
