#include "lurvin_prefs/fileio.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "fd.hpp"

namespace lurvin_prefs {

namespace fd {

Fd open_regular(const std::filesystem::path& path, int flags, std::error_code& error, mode_t mode) {
    error.clear();
    int raw;
    do {
        raw = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        error = {errno, std::generic_category()};
        return Fd();
    }
    Fd file(raw);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) {
        error = {errno, std::generic_category()};
        return Fd();
    }
    if (!S_ISREG(st.st_mode)) {
        error = std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                          : std::errc::invalid_argument);
        return Fd();
    }
    return file;
}

}  // namespace fd

namespace fileio {
namespace {

namespace fs = std::filesystem;

std::error_code last_error() { return {errno, std::generic_category()}; }

// Appends the rest of the file to `out`, refusing a file over the cap before reading it.
bool read_to_end(int fd, std::string& out, std::error_code& error) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = last_error();
        return false;
    }
    const auto too_large = std::make_error_code(std::errc::file_too_large);
    if (st.st_size < 0 || static_cast<std::uintmax_t>(st.st_size) > MAX_FILE_SIZE) {
        error = too_large;
        return false;
    }
    try {
        out.reserve(out.size() + static_cast<std::size_t>(st.st_size));
        char buf[16384];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                error = last_error();
                return false;
            }
            if (n == 0) return true;
            // The file may grow while it is read.
            if (out.size() + static_cast<std::size_t>(n) > MAX_FILE_SIZE) {
                error = too_large;
                return false;
            }
            out.append(buf, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        error = std::make_error_code(std::errc::not_enough_memory);
        return false;
    }
}

// Writes every byte, going on after short writes and interrupted calls.
std::error_code write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return last_error();
        }
        if (n == 0) return std::make_error_code(std::errc::io_error);
        data.remove_prefix(static_cast<std::size_t>(n));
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

// Flushes and closes. A close that fails reports a write the kernel could not finish
// (network file systems), so it counts.
std::error_code finish(fd::Fd file) {
    std::error_code error;
    if (fsync_retrying(file.get()) < 0) error = last_error();
    if (::close(file.release()) < 0 && !error && errno != EINTR) error = last_error();
    return error;
}

// The whole content of an open file becomes `contents`.
std::error_code replace_content(int fd, std::string_view contents) {
    int rc;
    do {
        rc = ::ftruncate(fd, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 || ::lseek(fd, 0, SEEK_SET) < 0) return last_error();
    return write_all(fd, contents);
}

// Makes the rename itself durable; a failure here loses nothing that was not already at risk.
void sync_folder(const fs::path& folder) {
    const fd::Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir) fsync_retrying(dir.get());
}

// "<name>.<pid>.tmp" (written before the names got their random part) or
// "<name>.<pid>.<random>.tmp", from a writer that no longer runs. Our own are never taken:
// another thread of ours may be writing one.
bool is_leftover(std::string_view entry, std::string_view name) {
    constexpr std::string_view TAIL = ".tmp";
    if (entry.size() <= name.size() + 1 + TAIL.size() || !entry.starts_with(name) ||
        entry[name.size()] != '.' || !entry.ends_with(TAIL))
        return false;
    std::string_view middle = entry.substr(name.size() + 1, entry.size() - name.size() - 1 - TAIL.size());
    middle = middle.substr(0, middle.find('.'));
    if (middle.empty() || middle.size() > 9) return false;
    pid_t pid = 0;
    for (const char c : middle) {
        if (c < '0' || c > '9') return false;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid == ::getpid()) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A save that was killed between creating its temporary file and the rename leaves it behind.
void remove_leftovers(const fs::path& path) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const std::string name = path.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // unlink takes a planted link itself, never what it points to.
        if (is_leftover(it->path().filename().native(), name)) ::unlink(it->path().c_str());
    }
}

// The pid alone could be guessed, and a link planted under the name would be written
// through; the random part and O_EXCL make the file ours and new. It takes the mode of the
// file it replaces (or of `mode_of`), so that a file made private stays private; created with
// that mode (less the umask) it is never more open than the old file, not even before the
// content is in.
fd::Fd create_temp(const fs::path& path, const fs::path& mode_of, fs::path& tmp, std::error_code& error) {
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    struct stat old {};
    const bool replacing = ::stat(mode_of.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replacing ? old.st_mode & 0777 : 0666;
    fd::Fd file;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string token(10, 'x');
        for (char& c : token) c = LETTERS[::arc4random_uniform(sizeof LETTERS - 1)];
        tmp = path;
        tmp += '.';
        tmp += std::to_string(::getpid());
        tmp += '.';
        tmp += token;
        tmp += ".tmp";
        file = fd::open_regular(tmp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, error, mode);
        if (file || error != std::errc::file_exists) break;
    }
    // The umask is for new files: what it took from the old file's mode comes back.
    if (file && replacing) ::fchmod(file.get(), mode);
    return file;
}

}  // namespace

void survive_file_size_limit() { ::signal(SIGXFSZ, SIG_IGN); }

std::optional<std::string> read_file(const fs::path& path, std::error_code& error) {
    const fd::Fd file = fd::open_regular(path, O_RDONLY, error);
    if (!file) return std::nullopt;
    std::string out;
    if (!read_to_end(file.get(), out, error)) return std::nullopt;
    return out;
}

std::error_code write_file(const fs::path& path, std::string_view contents) {
    std::error_code error;
    bool created = false;
    fd::Fd file = fd::open_regular(path, O_RDWR | O_NOFOLLOW, error);
    if (!file && error == std::errc::no_such_file_or_directory) {
        file = fd::open_regular(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, error);
        created = true;
    }
    if (!file) return error;
    // What a failed write puts back. A file too large to hold is not written at all.
    std::string old;
    if (!created && !read_to_end(file.get(), old, error)) return error;
    if (const std::error_code write_error = replace_content(file.get(), contents)) {
        if (created) {
            ::unlink(path.c_str());
        } else if (!replace_content(file.get(), old)) {
            static_cast<void>(finish(std::move(file)));
        }
        return write_error;
    }
    return finish(std::move(file));
}

std::error_code write_file_atomic(const fs::path& path, std::string_view contents,
                                  const fs::path& mode_of) {
    remove_leftovers(path);
    std::error_code error;
    fs::path tmp;
    if (fd::Fd file = create_temp(path, mode_of.empty() ? path : mode_of, tmp, error)) {
        error = write_all(file.get(), contents);
        if (!error) error = finish(std::move(file));
        if (error) {
            // The old file is still whole; writing it in place now could only cut it short.
            ::unlink(tmp.c_str());
            return error;
        }
        if (::rename(tmp.c_str(), path.c_str()) == 0) {
            sync_folder(path.parent_path());
            return {};
        }
        ::unlink(tmp.c_str());
    }
    return write_file(path, contents);
}

}  // namespace fileio
}  // namespace lurvin_prefs
