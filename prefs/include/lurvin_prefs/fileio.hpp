#pragma once
// Whole-file reads and writes for the small files the programs share on disk.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace lurvin_prefs::fileio {

// Reads the whole file. On failure gives nullopt and sets `error` (no_such_file_or_directory
// for a missing file, is_a_directory for a folder in its place, ...).
std::optional<std::string> read_file(const std::filesystem::path& path, std::error_code& error);

// Creates or truncates `path` (mode 0666 less the umask) and writes `contents` whole, then
// flushes it to disk and checks the close. Gives the first system error, or none.
std::error_code write_file(const std::filesystem::path& path, std::string_view contents);

// The name of the temporary file beside `path` that this process writes: "<name>.<pid>.tmp".
std::filesystem::path temp_path_for(const std::filesystem::path& path);

// Replaces `path` in one step: writes `contents` to temp_path_for(path) as write_file does
// and renames it over `path`. When the temporary file cannot be created or the rename fails,
// the temporary file is removed and `path` is written directly (write_file). When writing the
// temporary file fails (disk full, I/O error), it is removed, `path` is left as it was and the
// error is returned.
std::error_code write_file_atomic(const std::filesystem::path& path, std::string_view contents);

}  // namespace lurvin_prefs::fileio
