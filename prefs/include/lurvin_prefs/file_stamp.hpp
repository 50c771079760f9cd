#pragma once
// Telling whether a shared file changed without reading it, and a read that is done again only
// when it did.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

namespace lurvin_prefs::file_stamp {

// Which file stands at a path (device and inode: a file renamed over it is another one), its
// size, and the times of its last write and last status change to the nanosecond. A change of
// any of them is taken as a change of the content.
struct Stamp {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modified_s = 0, modified_ns = 0, changed_s = 0, changed_ns = 0;
    bool operator==(const Stamp&) const = default;
};

// The stamp of the file a path reaches (through a link, as reads go); none when there is none
// or it cannot be examined.
std::optional<Stamp> of(const std::filesystem::path& path);

// The result of the last read of a file, kept until the file's stamp changes. A file without a
// stamp is read every time, so that its coming back is seen at once.
template <typename T>
class Cached {
public:
    template <typename Read>
    const T& get(const std::filesystem::path& path, Read&& read) {
        // Taken before the read: a change made while it reads shows as a new stamp next time.
        std::optional<Stamp> now = of(path);
        if (!now || !read_ || now != stamp_ || path != path_) {
            read_ = std::forward<Read>(read)(path);
            stamp_ = std::move(now);
            path_ = path;
        }
        return *read_;
    }

private:
    std::filesystem::path path_;
    std::optional<Stamp> stamp_;
    std::optional<T> read_;
};

}  // namespace lurvin_prefs::file_stamp
