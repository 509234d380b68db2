/*
 * Answers web requests for the files of one flat folder. Serve checks the name, opens the file or
 * its gzip copy, sets the headers that identify it, and ends in a 304 or in the bytes Contents
 * supplies. What fstat reported for the open descriptor is used throughout, so the tag, the dates
 * and the cached bytes describe the same file. Handler threads share a map of contents, its byte
 * total and a use counter, which Contents touches only under the mutex.
 */
#include "board/PlayFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>
#include <vector>

namespace board {

namespace {

// The longest name served; with ".gz" it still fits a file name.
constexpr size_t NAME_LIMIT = 200;

void Plain(HttpResponse& res, int status, const std::string& line) {
    res.status = status;
    res.set_content(line + "\n", "text/plain; charset=utf-8");
}

// Letters, digits, '-', '_' and '.', not first: no hidden file, no "." or "..", no folder.
bool NameServed(const std::string& name) {
    if (name.empty() || name.size() > NAME_LIMIT || name[0] == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can
        // be.
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Trim(const std::string& text) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

// The comma-separated items of a header, trimmed.
std::vector<std::string> Items(const std::string& header) {
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        const size_t comma = header.find(',', start);
        // After the last comma `comma` is npos, and substr cuts the huge count to what is left.
        // "a, ,b" gives "a" and "b".
        const std::string item = Trim(header.substr(start, comma - start));
        if (!item.empty()) items.push_back(item);
        if (comma == std::string::npos) return items;
        start = comma + 1;
    }
}

// Whether Accept-Encoding takes gzip: named, and not with q=0.
bool AcceptsGzip(const HttpRequest& req) {
    // The first item naming gzip decides: "br, gzip;q=0.5" gives 0.5 and so yes, "gzip;q=0" gives
    // no. A bare "*" is not taken as gzip.
    for (const std::string& item : Items(Lower(req.get_header_value("Accept-Encoding")))) {
        const size_t semicolon = item.find(';');
        const std::string coding = Trim(item.substr(0, semicolon));
        if (coding != "gzip" && coding != "x-gzip") continue;
        if (semicolon == std::string::npos) return true;
        std::string params = item.substr(semicolon + 1);
        params.erase(std::remove(params.begin(), params.end(), ' '), params.end());
        const size_t q = params.find("q=");
        return q == std::string::npos || std::strtod(params.c_str() + q + 2, nullptr) > 0;
    }
    return false;
}

long long MtimeNs(const struct stat& st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000LL + st.st_mtim.tv_nsec;
}

std::string HttpDate(time_t when) {
    tm t{};
    // gmtime_r fills the caller's own struct; gmtime would share one buffer between the handler
    // threads.
    gmtime_r(&when, &t);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &t);
    return text;
}

// An HTTP date in its one current form, or -1.
time_t ParseHttpDate(const std::string& text) {
    tm t{};
    // The whole text has to match, so an empty one gives -1 too. timegm then reads the fields as
    // UTC, whatever the server's time zone.
    const char* end = ::strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &t);
    if (!end || *end != '\0') return -1;
    return ::timegm(&t);
}

// A file open for reading when it is a plain one of at most `limit` bytes, with what fstat saw;
// -1 otherwise. O_NOFOLLOW refuses a symbolic link as the last part of the path, and the name
// has no other part inside the folder; O_NONBLOCK keeps a FIFO from holding the thread.
int OpenPlain(const std::string& path, size_t limit, struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    // The checks look at the open descriptor, not the path, so they hold for the very file that
    // will be read even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > limit) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether one of If-None-Match's tags is `etag` (weakly compared, as for GET), or it is "*".
bool TagMatches(const std::string& header, const std::string& etag) {
    for (std::string tag : Items(header)) {
        if (tag == "*") return true;
        // The tags made in Serve have no W/ prefix, so dropping it lets W/"1-2-3" match "1-2-3".
        if (tag.compare(0, 2, "W/") == 0) tag.erase(0, 2);
        if (tag == etag) return true;
    }
    return false;
}

}  // namespace

PlayFiles::PlayFiles(std::string dir, PlayLimits limits)
    : m_dir(std::move(dir)), m_limits(limits) {}

void PlayFiles::IsolationHeaders(HttpResponse& res) {
    res.set_header("Cross-Origin-Opener-Policy", "same-origin");
    res.set_header("Cross-Origin-Embedder-Policy", "require-corp");
    res.set_header("Cross-Origin-Resource-Policy", "same-origin");
    res.set_header("X-Content-Type-Options", "nosniff");
}

std::string PlayFiles::ContentType(const std::string& name) {
    static const std::map<std::string, std::string> TYPES = {
        {"html", "text/html; charset=utf-8"},
        {"js", "text/javascript; charset=utf-8"},
        {"mjs", "text/javascript; charset=utf-8"},
        {"wasm", "application/wasm"},
        {"data", "application/octet-stream"},
        {"png", "image/png"},
        {"json", "application/json"},
        {"css", "text/css; charset=utf-8"},
        {"ico", "image/x-icon"},
    };
    // Only the last extension counts: "index.wasm.gz" looks up "gz", finds nothing and is refused,
    // so a compressed copy is reached only through the plain name.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return "";
    const auto it = TYPES.find(Lower(name.substr(dot + 1)));
    return it == TYPES.end() ? "" : it->second;
}

void PlayFiles::Serve(const std::string& requested, const HttpRequest& req, HttpResponse& res) {
    IsolationHeaders(res);
    const std::string name = requested.empty() ? "index.html" : requested;
    const std::string type = ContentType(name);
    if (!NameServed(name) || type.empty()) return Plain(res, 404, "not found");
    const std::string path = m_dir + "/" + name;
    struct stat st {};
    int fd = OpenPlain(path, m_limits.maxFileBytes, st);
    if (fd < 0) return Plain(res, 404, "not found");

    // The compressed copy when the browser takes it and it is not older than the file.
    bool gzip = false;
    std::string sentPath = path;
    if (AcceptsGzip(req)) {
        struct stat gz {};
        const int gzFd = OpenPlain(path + ".gz", m_limits.maxFileBytes, gz);
        // The copy takes over both `fd` and `st`, so the tag, date, size and contents below are
        // all its own. Exactly one descriptor stays open on either path.
        if (gzFd >= 0 && MtimeNs(gz) >= MtimeNs(st)) {
            ::close(fd);
            fd = gzFd;
            st = gz;
            gzip = true;
            sentPath += ".gz";
        } else if (gzFd >= 0) {
            ::close(gzFd);
        }
    }

    // Three hex numbers of at most 16 digits, two dashes, two quotes, "-gz" and the final zero
    // need 56 bytes. The suffix and the copy's own inode keep the two encodings' tags apart.
    char tag[96];
    std::snprintf(tag, sizeof tag, "\"%llx-%llx-%llx%s\"",
                  static_cast<unsigned long long>(st.st_ino),
                  static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(MtimeNs(st)), gzip ? "-gz" : "");
    const std::string etag = tag;
    res.set_header("ETag", etag);
    res.set_header("Last-Modified", HttpDate(st.st_mtim.tv_sec));
    // The build's names carry no hash of their contents: every use asks whether a file changed,
    // and an unchanged one costs a 304 without a body, so a page and its wasm never mismatch.
    res.set_header("Cache-Control", "no-cache");
    // Tells caches to keep the gzip and plain answers to one URL apart.
    res.set_header("Vary", "Accept-Encoding");
    if (gzip) res.set_header("Content-Encoding", "gzip");

    const std::string ifNoneMatch = req.get_header_value("If-None-Match");
    const time_t since = ParseHttpDate(req.get_header_value("If-Modified-Since"));
    // If-None-Match, when sent, decides alone. The date is compared in whole seconds because an
    // HTTP date has no fraction; a missing or unreadable one is -1 and never matches.
    if (!ifNoneMatch.empty() ? TagMatches(ifNoneMatch, etag)
                             : since >= 0 && st.st_mtim.tv_sec <= since) {
        ::close(fd);
        res.status = 304;
        return;
    }
    std::shared_ptr<const std::string> data = Contents(sentPath, fd, st);
    ::close(fd);
    if (!data) return Plain(res, 503, "the file is being replaced; try again");
    res.status = 200;
    res.set_header("Content-Type", type);
    // The body shares the cached string, so evicting the entry during sending leaves these bytes
    // alive.
    res.sharedBody = std::move(data);
}

std::shared_ptr<const std::string> PlayFiles::Contents(const std::string& path, int fd,
                                                       const struct stat& st) {
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_cache.find(path);
        if (it != m_cache.end()) {
            const Cached& c = it->second;
            // A file swapped in by rename differs in inode, one rewritten in place in time or
            // size; either makes the entry stale.
            if (c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
                c.mtimeNs == MtimeNs(st)) {
                it->second.used = ++m_tick;
                return c.data;
            }
            // m_cachedBytes is the sum of the entries' sizes, so each erase subtracts first, while
            // the entry still exists.
            m_cachedBytes -= it->second.data->size();
            m_cache.erase(it);
        }
    }
    // Read outside the lock: other files are answered meanwhile.
    auto data = std::make_shared<std::string>(static_cast<size_t>(st.st_size), '\0');
    size_t got = 0;
    while (got < data->size()) {
        const ssize_t n =
            ::pread(fd, data->data() + got, data->size() - got, static_cast<off_t>(got));
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero means the file ended before the size fstat gave, so it shrank.
        if (n <= 0) return nullptr;
        got += static_cast<size_t>(n);
    }
    // A second look catches a writer at work during the read, whose half-old, half-new bytes would
    // otherwise be cached.
    struct stat after {};
    if (::fstat(fd, &after) != 0 || after.st_size != st.st_size || MtimeNs(after) != MtimeNs(st))
        return nullptr;
    // Must come before the eviction loop, which would empty the whole cache and still find no
    // room.
    if (data->size() > m_limits.cacheBytes) return data;

    std::lock_guard lock(m_mutex);
    // Another thread may have missed on the same path and stored it while the lock was free; its
    // entry is taken out so its bytes are not counted twice.
    if (const auto it = m_cache.find(path); it != m_cache.end()) {
        m_cachedBytes -= it->second.data->size();
        m_cache.erase(it);
    }
    // With a limit of 512 MiB, 500 held and 20 arriving, entries go, lowest `used` first, until at
    // most 492 remain.
    while (m_cachedBytes + data->size() > m_limits.cacheBytes && !m_cache.empty()) {
        const auto oldest = std::min_element(
            m_cache.begin(), m_cache.end(),
            [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        m_cachedBytes -= oldest->second.data->size();
        m_cache.erase(oldest);
    }
    m_cache[path] = Cached{st.st_dev, st.st_ino, st.st_size, MtimeNs(st), data, ++m_tick};
    m_cachedBytes += data->size();
    return data;
}

std::string DefaultPlayDir(const std::string& exeDir) {
    for (const char* beside : {"/../share/frostclimb/web", "/../web"}) {
        const std::string dir = exeDir + beside;
        struct stat st {};
        // The first folder with a regular index.html wins.
        if (::stat((dir + "/index.html").c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::error_code ec;
        const std::filesystem::path real = std::filesystem::canonical(dir, ec);
        // When the path cannot be resolved, the unresolved form with its ".." is returned, which
        // still names the folder.
        return ec ? dir : real.string();
    }
    return "";
}

}  // namespace board
