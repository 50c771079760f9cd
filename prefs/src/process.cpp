#include "lurvin_prefs/process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

extern char** environ;

namespace lurvin_prefs::process {

namespace {

// Owns one descriptor; closing on every path keeps a failed start from leaking it.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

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

Spawned start(const std::string& program, const std::vector<std::string>& args,
              const posix_spawn_file_actions_t* actions) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    Spawned s;
    const int rc = ::posix_spawn(&s.pid, program.c_str(), actions, nullptr, argv.data(), environ);
    if (rc != 0) {
        s.pid = -1;
        s.error = rc;
    }
    return s;
}

}  // namespace

Spawned spawn(const std::string& program, const std::vector<std::string>& args) {
    return start(program, args, nullptr);
}

Spawned spawn_detached(const std::string& program, const std::vector<std::string>& args) {
    Spawned s = spawn(program, args);
    if (!s.ok()) return s;
    try {
        std::thread([pid = s.pid] { wait(pid); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the child runs on and is reaped by nobody; nothing else to do.
    }
    return s;
}

std::optional<Output> run(const std::string& program, const std::vector<std::string>& args,
                          Stderr err) {
    Fd null(above_std_streams(::open("/dev/null", O_RDWR | O_CLOEXEC)));
    if (null.get() < 0) return std::nullopt;
    int fds[2];
    if (!make_pipe(fds)) return std::nullopt;
    Fd read_end(fds[0]);
    Fd write_end(fds[1]);

    FileActions actions;
    if (!actions.dup2(null.get(), 0) || !actions.dup2(write_end.get(), 1)) return std::nullopt;
    if (err == Stderr::Null && !actions.dup2(null.get(), 2)) return std::nullopt;

    const Spawned s = start(program, args, actions.get());
    // Our copy of the write end must go before reading, or the end of the output never comes.
    write_end.reset();
    null.reset();
    if (!s.ok()) return std::nullopt;

    // Read everything first: waiting before the child has written all would deadlock as soon
    // as its output fills the pipe.
    Output result;
    char buf[8192];
    for (;;) {
        const ssize_t n = ::read(read_end.get(), buf, sizeof buf);
        if (n > 0) {
            result.out.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    // Closing now lets a child that still writes (after a read error) end on a broken pipe.
    read_end.reset();

    const std::optional<int> status = wait(s.pid);
    if (!status) return std::nullopt;
    result.status = *status;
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
