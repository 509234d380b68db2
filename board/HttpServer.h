// A small HTTP server on libmicrohttpd for the board: a few event-driven IO threads read and
// write every connection, and handlers run on pools of their own, so that a slow or idle client
// holds a socket and a little memory, never a thread. Deadlines and caps bound what one client,
// or one address, can hold.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace board {

/// A complete request, as a handler sees it. Names follow cpp-httplib's, which the handlers
/// were written against.
struct HttpRequest {
    std::string method;
    std::string path;  ///< decoded, without the query
    std::string body;
    std::string remote_addr;  ///< the peer's IP address as text
    /// [0] the path, [1] the segment a route's `*` captured.
    std::vector<std::string> matches;
    std::vector<std::pair<std::string, std::string>> headers;
    std::multimap<std::string, std::string> params;  ///< decoded query arguments

    bool has_header(const std::string& name) const;
    /// The first header of that name (any case), or "".
    std::string get_header_value(const std::string& name) const;
    bool has_param(const std::string& name) const;
    /// The first query argument of that name, or "".
    std::string get_param_value(const std::string& name) const;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    /// Sent instead of `body` when set, without a copy: a file many answers share.
    std::shared_ptr<const std::string> sharedBody;
    std::vector<std::pair<std::string, std::string>> headers;

    void set_content(std::string content, const std::string& contentType);
    /// Replaces a header of the same name (any case).
    void set_header(const std::string& name, const std::string& value);
};

struct HttpSettings {
    std::string certFile, keyFile;  ///< both set: HTTPS
    int ioThreads = 4;
    /// A connection that sends and reads nothing this long is closed (whole seconds: MHD's unit).
    int idleTimeoutSeconds = 10;
    /// From connect, or from the end of the previous answer, until the request's headers are in.
    std::chrono::milliseconds headerTimeout{10'000};
    /// From the headers until the body is in; also bounds writing the answer.
    std::chrono::milliseconds bodyTimeout{30'000};
    unsigned connectionsPerAddress = 32;
    unsigned maxConnections = 10'000;
    size_t maxBodyBytes = 1u << 21;       ///< longer gets 413 before the body is read
    size_t connectionMemory = 32 * 1024;  ///< per connection: the request's headers must fit
    /// Sending an answer has bodyTimeout, and a second more for each this many bytes of it: a
    /// large file reaches a slow phone, and a client that reads slower is still cut off.
    size_t sendBytesPerSecond = 32 * 1024;
};

class HttpServer final {
public:
    using Handler = std::function<void(const HttpRequest&, HttpResponse&)>;
    /// Turns an exception a handler threw into an answer.
    using ExceptionHandler = std::function<void(std::exception_ptr, HttpResponse&)>;

    explicit HttpServer(HttpSettings settings);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    /// False when the certificate or key cannot be read or do not go together.
    bool Valid() const;

    /// A pool of `threads` handler threads for the routes given its number; when `threads` +
    /// `queueCap` requests are already in it, the next gets `full` at once (by default 503).
    /// Before Start.
    int AddPool(size_t threads, size_t queueCap, HttpResponse full);
    /// `method` on `path`: exact, ending in "/*" for any one non-empty segment there, or in
    /// "/**" for anything after that slash (even nothing), captured as matches[1]. Handled on
    /// pool `pool`. HEAD is answered by GET's route.
    void Route(const std::string& method, const std::string& path, Handler handler, int pool = 0);
    void SetExceptionHandler(ExceptionHandler handler);

    /// Binds `host`:`port` (0: a free one) and serves on threads of its own; the port, or -1.
    int Start(const std::string& host, int port);
    /// Serves on the calling thread until Stop; false when it could not bind.
    bool Listen(const std::string& host, int port);
    /// Waits for the handlers running, answers what they answer, then closes every connection.
    void Stop();

private:
    class Pool;
    struct Link;
    struct Exchange;
    struct RouteEntry {
        std::string method, path;
        bool segment = false;
        bool rest = false;  ///< "/**": the path only starts with `path`
        Handler handler;
        int pool = 0;
    };

    struct Glue;  ///< MHD's callbacks

    /// MHD_YES or MHD_NO, as MHD's access handler answers.
    int Access(MHD_Connection* c, const char* url, const char* method, const char* upload,
               size_t* uploadSize, Exchange*& exchange);
    /// The route for the request, or nothing with `res` set to 404 or 405.
    const RouteEntry* Find(HttpRequest& req, HttpResponse& res) const;
    void Dispatch(MHD_Connection* c, Exchange& exchange, const RouteEntry& route);
    static int Queue(MHD_Connection* c, const HttpResponse& res);
    /// How long sending `res` may take.
    std::chrono::milliseconds SendTimeout(const HttpResponse& res) const;
    /// Moves `c`'s deadline to `after` from now, or clears it (zero).
    static void SetDeadline(MHD_Connection* c, std::chrono::milliseconds after);
    /// Shuts the sockets past their deadline, so that their IO thread closes them.
    void Sweep();

    HttpSettings m_settings;
    std::string m_cert, m_key;
    bool m_valid = true;
    std::vector<RouteEntry> m_routes;
    std::vector<std::pair<size_t, size_t>> m_poolSizes;
    std::vector<HttpResponse> m_poolFull;
    ExceptionHandler m_onException;

    std::mutex m_lifeMutex;  ///< Start against Stop
    std::vector<std::unique_ptr<Pool>> m_pools;
    MHD_Daemon* m_daemon = nullptr;
    std::atomic<bool> m_stopping{false};

    std::mutex m_linksMutex;
    std::set<Link*> m_links;
    std::thread m_sweeper;
    std::mutex m_runMutex;
    std::condition_variable m_runChanged;
    bool m_running = false;
};

}  // namespace board
