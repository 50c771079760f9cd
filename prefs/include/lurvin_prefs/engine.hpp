#pragma once
// The input method as seen from outside: its single-instance lock beside the settings file,
// the path of its executable, and leftover files beside the executables.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>

namespace lurvin_prefs::engine {

// The open, locked "lurvin.lock"; the lock lasts exactly as long as this value.
class LockFile {
public:
    explicit LockFile(int fd) : fd_(fd) {}
    LockFile(LockFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    LockFile& operator=(LockFile&& other) noexcept;
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;
    ~LockFile();
    int fd() const { return fd_; }

private:
    int fd_;
};

enum class Status : std::uint8_t { NotRunning = 0, Running = 1, Unknown = 2 };

// Why the lock was not taken: another process holds it (`held`), or the file at `path` (or
// its folder) could not be made, opened or locked (`error`). Without a settings folder
// (no HOME) neither is set.
struct LockFailure {
    bool held = false;
    std::filesystem::path path;
    std::error_code error;
};

// Takes the lock without waiting and writes our process id into the file; none when there is
// no settings folder, the file cannot be opened, or another process holds the lock, and then
// `failure`, when given, says which. Only a regular file is taken, never through a link.
std::optional<LockFile> acquire_lock(LockFailure* failure = nullptr);

// Whether an input method holds the lock, or unknown without a usable settings folder or
// when the lock file is not a plain file. Creates nothing: no lock file means not running.
Status is_running();

// The input method's executable: "lurvin" in the folder of the running executable.
std::optional<std::filesystem::path> exe_path();

namespace imp {
inline constexpr const char* LOCK_FILE = "lurvin.lock";
// The lock file in `folder` (created with the folder when missing), taken without waiting;
// our process id is written into it.
std::optional<LockFile> acquire_lock(const std::filesystem::path& folder, LockFailure* failure = nullptr);
// Whether another process holds that lock; never creates or writes a file.
Status is_running(const std::filesystem::path& folder);
std::optional<std::filesystem::path> exe_path(const std::optional<std::filesystem::path>& running);
void remove_old_executables(const std::filesystem::path& folder);
}  // namespace imp

}  // namespace lurvin_prefs::engine

namespace lurvin_prefs {

// Deletes "lurvin.exe.old" and "lurvin-settings.exe.old" beside the running executable,
// ignoring every error.
void remove_old_executables();

}  // namespace lurvin_prefs
