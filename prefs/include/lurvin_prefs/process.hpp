#pragma once
// Starting other programs: posix_spawn without a shell, arguments passed as they are, the
// environment inherited. Every descriptor this module opens is close-on-exec, so a child only
// ever gets its three standard streams from us.

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lurvin_prefs::process {

// A started child, or the errno of the failure (0 when started).
struct Spawned {
    pid_t pid = -1;
    int error = 0;
    bool ok() const { return error == 0; }
};

// Starts `program` (a path, not looked up on PATH) with `args` after the program name,
// inheriting the standard streams. Does not wait: the caller owns the child and must reap it.
Spawned spawn(const std::string& program, const std::vector<std::string>& args);

// Like spawn, but a detached thread waits for the child and throws its status away, so an
// ended child never lingers unreaped.
Spawned spawn_detached(const std::string& program, const std::vector<std::string>& args);

enum class Stderr { Inherit, Null };

// Output past this many bytes is read and dropped.
inline constexpr std::size_t OUTPUT_CAP = std::size_t{1} << 20;

// Runs `program` to its end with standard input from /dev/null and standard output captured
// (its first OUTPUT_CAP bytes). The output is read to its end before the wait, so a child
// writing more than a pipe holds cannot block. A child that has not ended and closed its
// output within `deadline` is killed, with the process group it leads, and reaped; the caller
// is held at most about a second past the deadline. Gives none when the program cannot be
// started or waited for, or ran out of time.
struct Output {
    std::string out;
    int status = 0;  // as from waitpid
};
std::optional<Output> run(const std::string& program, const std::vector<std::string>& args,
                          std::chrono::milliseconds deadline, Stderr err = Stderr::Null);

enum class WaitState { Running, Ended, Failed };

// Non-blocking question whether the child `pid` has ended; collects its status when it has.
WaitState try_wait(pid_t pid);

// Blocks until the child `pid` ends; gives its status, or none when it cannot be waited for.
std::optional<int> wait(pid_t pid);

// The path of the running executable, or none when the system cannot say.
std::optional<std::filesystem::path> current_exe();

// The system's description of an errno value.
std::string error_text(int error);

}  // namespace lurvin_prefs::process
