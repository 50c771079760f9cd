/*
 * Condenses one stat of a path, links followed, into a stamp, giving none when stat fails for
 * whatever reason.
 */
#include "lurvin_prefs/file_stamp.hpp"

#include <sys/stat.h>

namespace lurvin_prefs::file_stamp {

std::optional<Stamp> of(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
#if defined(__APPLE__)
    const timespec modified = st.st_mtimespec, changed = st.st_ctimespec;
#else
    const timespec modified = st.st_mtim, changed = st.st_ctim;
#endif
    // Size and modification time can survive a rewrite that restores them; the inode tells a file
    // renamed into place, the change time an edit in place.
    return Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                 static_cast<std::uint64_t>(st.st_size), modified.tv_sec, modified.tv_nsec,
                 changed.tv_sec, changed.tv_nsec};
}

}  // namespace lurvin_prefs::file_stamp
