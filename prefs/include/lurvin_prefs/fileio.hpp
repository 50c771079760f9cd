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
// missing), flushes it to disk and checks the close. Never through a link and only into a
// regular file. When the write fails the previous content is put back (a file this call
// created is removed), so the file is never left cut short; the write is not tried at all on
// a file too large to keep. Gives the first system error, or none.
std::error_code write_file(const std::filesystem::path& path, std::string_view contents);

// Replaces `path` in one step: writes `contents` to a fresh temporary file beside it, named
// "<name>.<pid>.<random>.tmp" and created exclusively (never through a link), and renames it
// over `path`. When the temporary file cannot be created or the rename fails, it is removed
// and `path` is written in place (write_file). When writing the temporary file fails (disk
// full, I/O error), it is removed, `path` is left as it was and the error is returned.
// Temporary files that a killed writer left beside `path` are removed first.
std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view contents);

}  // namespace lurvin_prefs::fileio
