#include "lurvin_prefs/fileio.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lurvin_prefs::fileio {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

// Writes every byte, going on after short writes and interrupted calls.
std::error_code write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) return std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

int fsync_retrying(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Write, flush and close an open descriptor; the descriptor is closed in every case. A close
// that fails reports a write the kernel could not finish (network file systems), so it counts.
std::error_code finish(int fd, std::string_view contents) {
    std::error_code error = write_all(fd, contents);
    if (!error && fsync_retrying(fd) < 0) error = last_error();
    // close is not retried after EINTR: the descriptor is released either way on Linux and
    // macOS, and a retry could close a descriptor another thread has just opened.
    if (::close(fd) < 0 && !error && errno != EINTR) error = last_error();
    return error;
}

// Makes the rename itself durable; a failure here loses nothing that was not already at risk.
void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync_retrying(fd);
    ::close(fd);
}

int open_for_writing(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code& error) {
    error.clear();
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = last_error();
        return std::nullopt;
    }
    std::string out;
    char buf[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = last_error();
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

std::error_code write_file(const std::filesystem::path& path, std::string_view contents) {
    const int fd = open_for_writing(path);
    if (fd < 0) return last_error();
    return finish(fd, contents);
}

std::filesystem::path temp_path_for(const std::filesystem::path& path) {
    std::filesystem::path tmp = path;
    tmp += "." + std::to_string(::getpid()) + ".tmp";
    return tmp;
}

std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path tmp = temp_path_for(path);
    const int fd = open_for_writing(tmp);
    if (fd >= 0) {
        if (const std::error_code error = finish(fd, contents)) {
            // The old file is still whole; writing it in place now could only cut it short.
            ::unlink(tmp.c_str());
            return error;
        }
        if (::rename(tmp.c_str(), path.c_str()) == 0) {
            sync_folder(path.parent_path());
            return {};
        }
    }
    ::unlink(tmp.c_str());
    return write_file(path, contents);
}

}  // namespace lurvin_prefs::fileio
