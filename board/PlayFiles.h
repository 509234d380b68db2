// The browser build of the game, served at /play from one folder: plain files of known types
// directly in it, each read on a handler thread once and then answered from memory, with the
// headers a page needs to be cross-origin isolated (the build's threads need it).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "board/HttpServer.h"

namespace board {

struct PlayLimits {
    /// A file larger than this is not served (the game's data file is well under it).
    size_t maxFileBytes = 256u << 20;
    /// Files kept in memory at once; the least recently sent goes first. A file larger than
    /// this is read for each answer.
    size_t cacheBytes = 512u << 20;
};

class PlayFiles final {
public:
    /// Serves the files of `dir`.
    explicit PlayFiles(std::string dir, PlayLimits limits = {});
    PlayFiles(const PlayFiles&) = delete;
    PlayFiles& operator=(const PlayFiles&) = delete;

    const std::string& Dir() const { return m_dir; }

    /// Answers a GET or HEAD of `name`, the path after "/play/" ("" is index.html), with
    /// IsolationHeaders, a 404 for anything that is not a file it serves, and 304 when the
    /// request's validators still hold. Safe on any number of threads.
    void Serve(const std::string& name, const HttpRequest& req, HttpResponse& res);

    /// The headers every /play answer carries, a refusal as much as a file.
    static void IsolationHeaders(HttpResponse& res);
    /// The Content-Type of a file name by its extension; "" for a type not served.
    static std::string ContentType(const std::string& name);

private:
    struct Cached {
        dev_t dev = 0;
        ino_t ino = 0;
        long long size = 0, mtimeNs = 0;
        std::shared_ptr<const std::string> data;
        uint64_t used = 0;  ///< m_tick when last sent
    };

    /// The contents of the file open at `fd`, as fstat saw it in `st`, from the cache or read
    /// now; nothing when it changed while being read.
    std::shared_ptr<const std::string> Contents(const std::string& path, int fd,
                                                const struct stat& st);

    const std::string m_dir;
    const PlayLimits m_limits;
    std::mutex m_mutex;
    std::map<std::string, Cached> m_cache;
    size_t m_cachedBytes = 0;
    uint64_t m_tick = 0;
};

/// The browser build beside the executable in `exeDir`: the Debian package's
/// ../share/frostclimb/web, else the build tree's ../web (build/web beside build/release);
/// "" when neither holds an index.html.
std::string DefaultPlayDir(const std::string& exeDir);

}  // namespace board
