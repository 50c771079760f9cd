#pragma once
// Whole-file reads and writes for the small files the programs share on disk.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace lurvin_prefs::fileio {

// Far above any settings file, property list or expansion list a person keeps; a larger file
// is refused without being read into memory.
inline constexpr std::size_t MAX_FILE_SIZE = std::size_t{16} << 20;

// Reads the whole of a regular file (through a link, too). On failure gives nullopt and sets
// `error`: no_such_file_or_directory for a missing file, is_a_directory for a folder,
// invalid_argument for a pipe, device or socket (never waited on), file_too_large for a file
// over MAX_FILE_SIZE.
std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code& error);

// Writes `contents` whole into `path` in place (created with mode 0666 less the umask when
// missing, else keeping its mode), flushes it to disk and checks the close. Never through a
// link and only into a regular file. When a write fails and the call returns, the previous
// content is put back (a file this call created is removed); the write is not tried at all on
// a file too large to keep, whose content could not be put back. Gives the first system error,
// or none. What it cannot promise: a process killed, or a machine stopped, while it writes
// leaves the file empty or cut, and a reader at the same moment may see it so. It is the way
// out of write_file_atomic where no temporary file can be made beside `path` or the rename
// fails; a file the user keeps is never saved with it directly.
std::error_code write_file(const std::filesystem::path& path, std::string_view contents);

// Replaces `path` in one step: writes `contents` to a fresh temporary file beside it, named
// "<name>.<pid>.<random>.tmp" and created exclusively (never through a link), and renames it
// over `path`; killed at any moment, it leaves the old file or the new one, whole. The new file
// keeps the permissions of the one it replaces, or of `mode_of` when that is given (a copy of a
// private file stays private); with no such file it gets 0666 less the umask. When the
// temporary file cannot be created or the rename fails, it is removed and `path` is written in
// place with write_file, with that function's weaker promise. When writing the temporary file
// fails (disk full, I/O error, the file-size limit), it is removed, `path` is left as it was
// and the error is returned. Temporary files that a killed writer left beside `path` are
// removed first.
std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view contents,
                                  const std::filesystem::path& mode_of = {});

// A write past the file-size limit (RLIMIT_FSIZE) would kill the process with SIGXFSZ in the
// middle of a save; ignored, the write fails with file_too_large as on a full disk, and the save
// reports it. Each program calls this once at start.
void survive_file_size_limit();

}  // namespace lurvin_prefs::fileio
