#include "lurvin_prefs/engine.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "lurvin_prefs/process.hpp"
#include "lurvin_prefs/settings.hpp"
#include "fd.hpp"

namespace lurvin_prefs::engine {

namespace fs = std::filesystem;

namespace {

// Leftovers of an earlier update, which renames the old executables before replacing them.
constexpr std::array<const char*, 2> OLD_EXECUTABLES = {"lurvin.exe.old", "lurvin-settings.exe.old"};

// Gives 0 when the lock is ours, or the errno of the refusal.
int try_lock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

void write_all(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

}  // namespace

LockFile& LockFile::operator=(LockFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

LockFile::~LockFile() {
    if (fd_ >= 0) ::close(fd_);
}

namespace imp {

std::optional<LockFile> acquire_lock(const fs::path& folder, LockFailure* failure) {
    const auto fail = [&](const fs::path& path, std::error_code error, bool held) {
        if (failure) *failure = {held, path, error};
        return std::nullopt;
    };
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(folder, error, false);
    // Never through a link: one planted under the name would get its target cut and
    // overwritten with our id. Close-on-exec: a child that inherited the descriptor would hold
    // the lock after we end, and the next start would wrongly find the input method running.
    const fs::path file = folder / LOCK_FILE;
    fd::Fd fd = fd::open_regular(file, O_RDWR | O_CREAT | O_NOFOLLOW, error);
    if (!fd) return fail(file, error, false);
    if (const int refused = try_lock(fd.get())) {
        return fail(file, std::error_code(refused, std::generic_category()), refused == EWOULDBLOCK);
    }
    LockFile lock(fd.release());
    // The file keeps the previous holder's id; only the id of the live holder belongs there.
    while (::ftruncate(lock.fd(), 0) != 0 && errno == EINTR) {
    }
    write_all(lock.fd(), std::to_string(::getpid()));
    return lock;
}

Status is_running(const fs::path& folder) {
    // Nobody holds a lock on a file that does not exist; creating one here would, through a
    // dangling link, put a file wherever the link points.
    std::error_code error;
    const fd::Fd fd = fd::open_regular(folder / LOCK_FILE, O_RDWR | O_NOFOLLOW, error);
    if (!fd) return error == std::errc::no_such_file_or_directory ? Status::NotRunning : Status::Unknown;
    if (try_lock(fd.get()) != 0) return Status::Running;
    ::flock(fd.get(), LOCK_UN);
    return Status::NotRunning;
}

std::optional<fs::path> exe_path(const std::optional<fs::path>& running) {
    if (!running) return std::nullopt;
    const fs::path folder = running->parent_path();
    if (folder.empty()) return std::nullopt;
    return folder / "lurvin";
}

void remove_old_executables(const fs::path& folder) {
    for (const char* name : OLD_EXECUTABLES) {
        std::error_code ec;
        fs::remove(folder / name, ec);
    }
}

}  // namespace imp

namespace {

// The lock lives beside settings.ini.
std::optional<fs::path> settings_folder() {
    const auto settings = settings::Settings::path();
    if (!settings) return std::nullopt;
    return settings->parent_path();
}

}  // namespace

std::optional<LockFile> acquire_lock(LockFailure* failure) {
    const auto folder = settings_folder();
    if (!folder) {
        if (failure) *failure = {};
        return std::nullopt;
    }
    return imp::acquire_lock(*folder, failure);
}

Status is_running() {
    const auto folder = settings_folder();
    if (!folder) return Status::Unknown;
    return imp::is_running(*folder);
}

std::optional<fs::path> exe_path() { return imp::exe_path(process::current_exe()); }

}  // namespace lurvin_prefs::engine

namespace lurvin_prefs {

void remove_old_executables() {
    const auto exe = process::current_exe();
    if (!exe || exe->parent_path().empty()) return;
    engine::imp::remove_old_executables(exe->parent_path());
}

}  // namespace lurvin_prefs
