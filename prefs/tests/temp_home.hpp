#pragma once
// A fresh folder per test, removed afterwards, optionally standing in as HOME.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lurvin_prefs/fileio.hpp"

namespace lurvin_prefs::testing {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "lurvin-prefs-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Points HOME at a fresh folder for the life of the object and restores it after.
class TempHome {
public:
    TempHome() {
        if (const char* old = std::getenv("HOME")) old_ = old;
        ::setenv("HOME", dir_.path().c_str(), 1);
    }
    ~TempHome() {
        if (old_) ::setenv("HOME", old_->c_str(), 1);
        else ::unsetenv("HOME");
    }
    const std::filesystem::path& path() const { return dir_.path(); }
    std::filesystem::path settings_dir() const {
        return dir_.path() / "Library" / "Application Support" / "lurvin";
    }

private:
    TempDir dir_;
    std::optional<std::string> old_;
};

// Runs `body` in a forked child whose files may grow to `bytes` at most, and gives the value
// it returned (0 to 255), or -1 when it did not end normally. The child starts as each program
// does (fileio::survive_file_size_limit), so a write past the cap fails as on a full disk
// instead of killing it; the test process itself stays unlimited.
template <typename Body>
int in_child_with_file_size_limit(rlim_t bytes, Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        fileio::survive_file_size_limit();
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void spit(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace lurvin_prefs::testing
