#include "platform/storage/Files.h"

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <SDL.h>
#include <fcntl.h>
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

std::string DefaultDataDir() {
    char* pref = SDL_GetPrefPath("frostclimb", "frostclimb");
    if (!pref) {
        return "frostclimb-data";
    }
    std::string dir = StripTrailingSeparators(pref);
    SDL_free(pref);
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
    const fs::path target(path);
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
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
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
