#pragma once
// One owned descriptor, and the one way this library opens the files it shares on disk.

#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace lurvin_prefs::fd {

// Closes on every path, so that no early return leaks a descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset() {
        // Not retried after EINTR: the descriptor is released either way on Linux and macOS,
        // and a retry could close one that another thread has just opened.
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Opens `path` with `flags` (close-on-exec and non-blocking added; `mode` less the umask when
// created) and keeps it only when it is a regular file. Non-blocking, because a pipe
// without a writer would stall the open, and a pipe or a device the reads after it, for ever.
// On failure the descriptor is empty and `error` says why: is_a_directory for a folder,
// invalid_argument for a pipe, device or socket, too_many_symbolic_link_levels for a link
// when `flags` hold O_NOFOLLOW.
Fd open_regular(const std::filesystem::path& path, int flags, std::error_code& error, mode_t mode = 0666);

}  // namespace lurvin_prefs::fd
