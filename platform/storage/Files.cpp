#include "platform/storage/Files.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>
#include <vector>

#include <SDL.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fc {

namespace {

namespace fs = std::filesystem;

std::mutex s_dataDirMutex;
std::string s_dataDir;

std::string StripTrailingSeparators(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Moves `from`'s entries into `to` without replacing anything there. False on any failure, with
// what was moved already put back.
bool MoveEntriesUp(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        names.push_back(entry.path().filename().string());
    }
    if (ec) {
        return false;
    }
    // The store goes last, its journal files just before it: until it has moved, a later start
    // still sees the old folder as the one in use.
    const std::string store = "prefs.sqlite3";
    auto rank = [&](const std::string& name) {
        return name == store ? 2 : name.starts_with(store) ? 1 : 0;
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    auto moveNoReplace = [](const fs::path& a, const fs::path& b) {
#ifndef __EMSCRIPTEN__  // the browser's C library has no renameat2
        if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS) {
            return false;
        }
#endif
        // A file system without RENAME_NOREPLACE: check, then rename.
        std::error_code e;
        if (fs::exists(fs::symlink_status(b, e))) {
            return false;
        }
        fs::rename(a, b, e);
        return !e;
    };
    std::vector<std::string> moved;
    for (const std::string& name : names) {
        if (!moveNoReplace(from / name, to / name)) {
            for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
                moveNoReplace(to / *it, from / *it);
            }
            return false;
        }
        moved.push_back(name);
    }
    return true;
}

std::string DefaultDataDir() {
    // An empty organisation: the folder is named once (~/.local/share/frostclimb).
    char* pref = SDL_GetPrefPath("", "frostclimb");
    if (!pref) {
        return "frostclimb-data";
    }
    std::string dir = StripTrailingSeparators(pref);
    SDL_free(pref);
    // Earlier versions kept the data in <dir>/frostclimb: bring it up before anything opens it.
    const fs::path oldDir = fs::path(dir) / "frostclimb";
    std::error_code ec;
    if (!fs::exists(fs::path(dir) / "prefs.sqlite3", ec) &&
        fs::is_regular_file(oldDir / "prefs.sqlite3", ec)) {
        if (!MoveEntriesUp(oldDir, dir)) {
            return oldDir.string();
        }
        fs::remove(oldDir, ec);  // only when empty
    }
    return dir;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The node a write to `path` lands on: the end of its chain of symbolic links (which may not
// exist yet), so that the links themselves stay. Empty for a loop.
std::string FollowLinks(const std::string& path) {
    fs::path current(path);
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current.string();
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) return {};
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return {};
}

// A FIFO, a device, a socket: written as it stands, never replaced by a file.
bool WriteThrough(const std::string& path, const std::string& bytes) {
    // Without a reader a FIFO would block the open forever: then it fails at once instead.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    bool ok = flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
    ok = ok && WriteAll(fd, bytes);
    return ::close(fd) == 0 && ok;
}

}  // namespace

void SetDataDir(const std::string& dir) {
    std::lock_guard lock(s_dataDirMutex);
    s_dataDir = dir.empty() ? std::string() : StripTrailingSeparators(dir);
}

std::string DataDir() {
    std::lock_guard lock(s_dataDirMutex);
    if (s_dataDir.empty()) {
        s_dataDir = DefaultDataDir();
    }
    return s_dataDir;
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool CreateDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

std::optional<std::string> ReadFile(const std::string& path) {
    if (!FileExists(path)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes) {
    static std::atomic<unsigned> s_counter{0};
    const std::string node = FollowLinks(path);
    if (node.empty()) {
        return false;
    }
    struct stat st {};
    const bool exists = ::stat(node.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        return false;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        return WriteThrough(node, bytes);
    }
    const fs::path target(node);
    // Same folder, so the rename never crosses file systems; pid and counter keep concurrent
    // writers from sharing a temporary. A short name of its own: the target's name plus a
    // suffix could pass the file system's 255-byte limit for a long target name.
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string temp = (folder / (".tmp-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(s_counter.fetch_add(1))))
                                 .string();

    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    // The file replaced keeps its permissions.
    const bool kept = !exists || ::fchmod(fd, st.st_mode & 07777) == 0;
    const bool written = kept && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    std::error_code ec;
    if (!written || !closed) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return false;
    }
    // The rename itself is durable only once the folder is flushed.
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const int dirFd = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace fc
