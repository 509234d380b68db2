/*
 * Puts libmicrohttpd (MHD) behind a small routing interface: a few IO threads drive the
 * connections, while handlers run on bounded pools and may block. MHD enters Access repeatedly for
 * one request: with the headers, with each piece of body, at the body's end, and again once the
 * answer is ready. At the body's end the route is found, the connection is suspended and a job
 * goes to a pool; the job fills the Exchange, marks it Ready and resumes the connection. Each
 * connection also has a Link with a deadline, which a sweeper thread enforces by shutting the
 * socket down. Routes and pools are to be set up before Start, because serving threads read them
 * without a lock.
 */
#include "board/HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>

namespace board {

namespace {

using Clock = std::chrono::steady_clock;

// Deadlines use the steady clock, so setting the system time neither expires nor prolongs them.
long long NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
}

// Sizes are compared first, so the walk over `a` cannot run past the end of `b`. The casts matter
// because std::tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// An unreadable file and an empty one both give an empty string; neither parses as PEM, so the
// constructor then marks the server as not valid.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return "";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A certificate and key in PEM that GnuTLS will take: both parse and the key is the
// certificate's. An encrypted key is refused rather than asked for on the terminal.
bool CertificateAndKeyGoTogether(const std::string& cert, const std::string& key) {
    auto noPassword = [](char*, int, int, void*) { return 0; };
    // These BIOs read the strings in place, without a copy, so `cert` and `key` must outlive them.
    BIO* certBio = BIO_new_mem_buf(cert.data(), static_cast<int>(cert.size()));
    BIO* keyBio = BIO_new_mem_buf(key.data(), static_cast<int>(key.size()));
    X509* x509 = certBio ? PEM_read_bio_X509(certBio, nullptr, noPassword, nullptr) : nullptr;
    EVP_PKEY* pkey =
        keyBio ? PEM_read_bio_PrivateKey(keyBio, nullptr, noPassword, nullptr) : nullptr;
    const bool ok = x509 && pkey && X509_check_private_key(x509, pkey) == 1;
    // Each of these accepts null, so a failure at any step above shares this one cleanup path.
    EVP_PKEY_free(pkey);
    X509_free(x509);
    BIO_free(keyBio);
    BIO_free(certBio);
    return ok;
}

// The reason is inserted without escaping, so it must hold no quotes, backslashes or control
// characters. Callers here pass fixed texts, at most with a number in them.
std::string ErrorJson(const std::string& reason) { return "{\"error\":\"" + reason + "\"}"; }

HttpResponse ErrorResponse(int status, const std::string& reason) {
    HttpResponse res;
    res.status = status;
    res.set_content(ErrorJson(reason), "application/json");
    return res;
}

}  // namespace

bool HttpRequest::has_header(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& h) { return SameName(h.first, name); });
}

// When a header is repeated, the first one received wins. An absent header and an empty one look
// alike here; has_header tells them apart.
std::string HttpRequest::get_header_value(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (SameName(key, name)) return value;
    return "";
}

bool HttpRequest::has_param(const std::string& name) const { return params.count(name) > 0; }

std::string HttpRequest::get_param_value(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? "" : it->second;
}

// Calling this again replaces both body and type. Queue prefers sharedBody when it is set, so the
// content given here is sent only without one.
void HttpResponse::set_content(std::string content, const std::string& contentType) {
    body = std::move(content);
    set_header("Content-Type", contentType);
}

// Replaces an existing header whatever its letter case, keeping the first spelling, so that
// repeated calls never send one name twice.
void HttpResponse::set_header(const std::string& name, const std::string& value) {
    for (auto& h : headers)
        if (SameName(h.first, name)) {
            h.second = value;
            return;
        }
    headers.emplace_back(name, value);
}

// Handler threads with a cap on what they hold, running and waiting: a full pool refuses at
// once, so that nothing waits without bound.
class HttpServer::Pool {
public:
    // The sum stops at the largest size_t instead of wrapping: 16 threads with an unlimited queue
    // would otherwise give a limit of 15. With 1 thread and a cap of 8, nine jobs can be held.
    Pool(size_t threads, size_t queueCap)
        : m_limit(threads + std::min(queueCap, std::numeric_limits<size_t>::max() - threads)) {
        // Threads start in the constructor's body, when the mutex, queue and counters they use
        // already exist.
        for (size_t i = 0; i < threads; ++i) m_threads.emplace_back([this] { Work(); });
    }
    ~Pool() { Close(); }

    /// False when full or closed; the job is not run then.
    bool Submit(std::function<void()> job) {
        {
            std::lock_guard lock(m_mutex);
            // The count includes jobs being run, which have already left m_jobs, so the queue's
            // size could not stand in for it.
            if (m_closed || m_taken >= m_limit) return false;
            ++m_taken;
            m_jobs.push_back(std::move(job));
        }
        m_wake.notify_one();
        return true;
    }

    /// Runs every job already taken, then ends the threads.
    void Close() {
        {
            std::lock_guard lock(m_mutex);
            m_closed = true;
        }
        m_wake.notify_all();
        // A second call, such as the destructor's after Stop, finds nothing left to join. A job
        // must not call this, since its thread would wait for itself.
        for (std::thread& t : m_threads)
            if (t.joinable()) t.join();
    }

private:
    void Work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_closed || !m_jobs.empty(); });
                // Waking with no job means the pool is closed. As the queue is tested and not the
                // flag, jobs accepted before Close still run.
                if (m_jobs.empty()) return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            // Runs unlocked, so other threads can take and add jobs meanwhile. An exception
            // escaping from here would end the process, which is why Dispatch's job catches what a
            // handler throws.
            job();
            std::lock_guard lock(m_mutex);
            --m_taken;
        }
    }

    const size_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    size_t m_taken = 0;  ///< queued and running
    bool m_closed = false;
    std::vector<std::thread> m_threads;
};

// One TCP connection: its socket and the time by which it must have got further (0: none).
struct HttpServer::Link {
    // Stays -1 when MHD reports no socket; Sweep passes over such a link. MHD owns and closes the
    // descriptor.
    int fd = -1;
    // Atomic because IO threads set it while the sweeper reads and clears it.
    std::atomic<long long> deadlineMs{0};
};

// One request on a connection, from its headers until its answer is sent.
struct HttpServer::Exchange {
    // Reading lasts until the body is complete, Waiting while a pool has the request, and Ready
    // means `res` can be sent.
    enum Stage { Reading, Waiting, Ready };
    HttpRequest req;
    HttpResponse res;
    // Written by a pool thread and read by an IO thread. Ready is stored after `res` is filled, so
    // whoever sees it also sees the finished answer.
    std::atomic<Stage> stage{Reading};
};

// Static functions with the signatures MHD's C interface expects. Being nested, they can reach the
// server's private members through the pointer registered in Start.
struct HttpServer::Glue {
    static MHD_Result Access(void* self, MHD_Connection* c, const char* url, const char* method,
                             const char*, const char* upload, size_t* uploadSize,
                             void** requestContext) {
        // Null on the first call for a request; later calls get back the pointer that Access
        // stored then.
        auto* exchange = static_cast<Exchange*>(*requestContext);
        const int result =
            static_cast<HttpServer*>(self)->Access(c, url, method, upload, uploadSize, exchange);
        *requestContext = exchange;
        return result == MHD_YES ? MHD_YES : MHD_NO;
    }

    static void Completed(void* self, MHD_Connection* c, void** requestContext,
                          MHD_RequestTerminationCode) {
        // The one place an Exchange is freed, whether its answer was sent or the connection broke.
        // Deleting null is harmless if no Exchange was made.
        delete static_cast<Exchange*>(*requestContext);
        *requestContext = nullptr;
        // A kept-alive connection has as long for its next request's headers as for its first.
        SetDeadline(c, static_cast<HttpServer*>(self)->m_settings.headerTimeout);
    }

    static void Connection(void* self, MHD_Connection* c, void** socketContext,
                           MHD_ConnectionNotificationCode what) {
        auto* server = static_cast<HttpServer*>(self);
        if (what == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* link = new Link;
            const MHD_ConnectionInfo* info =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            link->fd = info ? info->connect_fd : -1;
            // Set directly, since SetDeadline finds the link through the socket context, which is
            // not filled in yet.
            link->deadlineMs = NowMs() + server->m_settings.headerTimeout.count();
            *socketContext = link;
            std::lock_guard lock(server->m_linksMutex);
            server->m_links.insert(link);
            return;
        }
        auto* link = static_cast<Link*>(*socketContext);
        if (!link) return;
        {
            // Before MHD closes the socket: the sweeper never shuts a number reused since.
            std::lock_guard lock(server->m_linksMutex);
            server->m_links.erase(link);
        }
        *socketContext = nullptr;
        // Freed only after leaving m_links under the lock, so a running Sweep cannot still hold
        // the pointer.
        delete link;
    }

    static MHD_Result Header(void* cls, MHD_ValueKind, const char* key, const char* value) {
        // MHD may pass null for a missing value, from which a std::string must not be built.
        // MHD_YES continues the iteration.
        static_cast<HttpRequest*>(cls)->headers.emplace_back(key ? key : "", value ? value : "");
        return MHD_YES;
    }

    static MHD_Result Argument(void* cls, MHD_ValueKind, const char* key, const char* value) {
        static_cast<HttpRequest*>(cls)->params.emplace(key ? key : "", value ? value : "");
        return MHD_YES;
    }
};

HttpServer::HttpServer(HttpSettings settings) : m_settings(std::move(settings)) {
    // Without both paths, m_cert and m_key stay empty, which Start takes to mean plain HTTP. The
    // files are read once, here, so a renewed certificate needs a new server object.
    if (!m_settings.certFile.empty() && !m_settings.keyFile.empty()) {
        m_cert = ReadFile(m_settings.certFile);
        m_key = ReadFile(m_settings.keyFile);
        m_valid = MHD_is_feature_supported(MHD_FEATURE_TLS) == MHD_YES &&
                  CertificateAndKeyGoTogether(m_cert, m_key);
    }
    // The default keeps the exception's text from the client; SetExceptionHandler replaces it.
    m_onException = [](std::exception_ptr, HttpResponse& res) {
        res = ErrorResponse(500, "internal error");
    };
}

HttpServer::~HttpServer() { Stop(); }

bool HttpServer::Valid() const { return m_valid; }

// Returns the index to give to Route. Only sizes are recorded here, as Start creates the threads,
// and at least one thread is kept because jobs would otherwise never run.
int HttpServer::AddPool(size_t threads, size_t queueCap, HttpResponse full) {
    m_poolSizes.emplace_back(std::max<size_t>(threads, 1), queueCap);
    // A response left at status 200 with no body counts as not given, and the pool then refuses
    // with a 503.
    const bool given = full.status != 200 || !full.body.empty();
    m_poolFull.push_back(given ? std::move(full) : ErrorResponse(503, "the server is busy"));
    return static_cast<int>(m_poolSizes.size()) - 1;
}

void HttpServer::Route(const std::string& method, const std::string& path, Handler handler,
                       int pool) {
    RouteEntry route{method, path, false, false, std::move(handler), pool};
    if (path.size() >= 3 && path.compare(path.size() - 3, 3, "/**") == 0) {
        route.path.resize(path.size() - 2);
        route.rest = true;
    } else if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/*") == 0) {
        route.path.pop_back();
        route.segment = true;
    }
    m_routes.push_back(std::move(route));
}

void HttpServer::SetExceptionHandler(ExceptionHandler handler) {
    m_onException = std::move(handler);
}

// Routes are tried in the order they were added and the first match wins, so a specific path must
// be added before a wildcard covering it. On null, `res` already holds the 404 or 405.
const HttpServer::RouteEntry* HttpServer::Find(HttpRequest& req, HttpResponse& res) const {
    // HEAD uses the GET route; MHD sends the headers and leaves out the body.
    const std::string method = req.method == "HEAD" ? "GET" : req.method;
    std::string allowed;
    for (const RouteEntry& route : m_routes) {
        std::string captured;
        if (route.rest) {
            if (req.path.compare(0, route.path.size(), route.path) != 0) continue;
            captured = req.path.substr(route.path.size());
        } else if (route.segment) {
            if (req.path.compare(0, route.path.size(), route.path) != 0) continue;
            captured = req.path.substr(route.path.size());
            // For the prefix "/a/", "/a/x" captures "x", while "/a/" and "/a/x/y" do not match. A
            // `rest` route accepts all three.
            if (captured.empty() || captured.find('/') != std::string::npos) continue;
        } else if (req.path != route.path) {
            continue;
        }
        // The path exists under another method: that method is noted for the Allow header, and the
        // search goes on because a later route may have the right one.
        if (route.method != method) {
            if (allowed.find(route.method) == std::string::npos)
                allowed += (allowed.empty() ? "" : ", ") + route.method;
            continue;
        }
        // Handlers find the whole path at index 0 and the wildcard's part at index 1, which is
        // empty for an exact route.
        req.matches = {req.path, captured};
        return &route;
    }
    if (allowed.empty()) {
        res = ErrorResponse(404, "no such path");
    } else {
        res = ErrorResponse(405, "method not allowed");
        res.set_header("Allow", allowed);
    }
    return nullptr;
}

// MHD_YES without a queued answer means carry on; MHD_NO makes MHD close the connection.
int HttpServer::Access(MHD_Connection* c, const char* url, const char* method, const char* upload,
                       size_t* uploadSize, Exchange*& exchange) {
    if (!exchange) {
        // The headers are in: the body has its own deadline.
        exchange = new Exchange;
        HttpRequest& req = exchange->req;
        req.method = method;
        req.path = url;
        MHD_get_connection_values(c, MHD_HEADER_KIND, &Glue::Header, &req);
        MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, &Glue::Argument, &req);
        if (const MHD_ConnectionInfo* info =
                MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
            // Stays empty for an address that is neither IPv4 nor IPv6.
            char text[INET6_ADDRSTRLEN] = "";
            const sockaddr* addr = info->client_addr;
            if (addr && addr->sa_family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text,
                          sizeof text);
            else if (addr && addr->sa_family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text,
                          sizeof text);
            req.remote_addr = text;
        }
        SetDeadline(c, m_settings.bodyTimeout);
        // Refused before the body is read; MHD closes the connection after the answer.
        const std::string length = req.get_header_value("Content-Length");
        const auto digit = [](char ch) { return ch >= '0' && ch <= '9'; };
        // The digit test keeps std::stoull from throwing on malformed text, and the length test
        // keeps it from overflowing: any 18-digit number fits in 64 bits, and longer ones are
        // refused unparsed. A request without a usable length passes here and is measured as its
        // body arrives.
        if (!length.empty() && std::all_of(length.begin(), length.end(), digit) &&
            (length.size() > 18 || std::stoull(length) > m_settings.maxBodyBytes))
            return Queue(
                c, ErrorResponse(413, "the request is longer than " +
                                          std::to_string(m_settings.maxBodyBytes) + " bytes"));
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        // A chunked body past the cap cannot be answered mid-upload: the connection is closed.
        if (exchange->req.body.size() + *uploadSize > m_settings.maxBodyBytes) return MHD_NO;
        // Zeroing the size afterwards tells MHD that the whole piece was consumed; what is left
        // over would be offered again.
        exchange->req.body.append(upload, *uploadSize);
        *uploadSize = 0;
        return MHD_YES;
    }
    // A later call with no upload data means the body is complete, or that the connection has been
    // resumed.
    switch (exchange->stage.load()) {
        case Exchange::Reading: {
            const RouteEntry* route = Find(exchange->req, exchange->res);
            // Routing errors are answered on the IO thread and take no place in a pool.
            if (!route) return Queue(c, exchange->res);
            // A request that passes this test just as Stop begins is still refused by the closed
            // pool in Dispatch.
            if (m_stopping) return Queue(c, ErrorResponse(503, "the server is stopping"));
            Dispatch(c, *exchange, *route);
            return MHD_YES;
        }
        case Exchange::Waiting:
            return MHD_YES;
        case Exchange::Ready:
            SetDeadline(c, SendTimeout(exchange->res));
            return Queue(c, exchange->res);
    }
    return MHD_NO;
}

void HttpServer::Dispatch(MHD_Connection* c, Exchange& exchange, const RouteEntry& route) {
    // Must come before Submit: a quick job could store Ready first, and this would then overwrite
    // it and leave the request waiting forever.
    exchange.stage = Exchange::Waiting;
    // A handler may take as long as a replay: no deadline while it runs.
    SetDeadline(c, std::chrono::milliseconds(0));
    // Also before Submit, so that the job's resume cannot come ahead of the suspension.
    MHD_suspend_connection(c);
    // A negative index becomes the first pool and one too large the last. Start creates at least
    // one pool, so the subtraction cannot wrap.
    const size_t pool = std::min(static_cast<size_t>(std::max(route.pool, 0)), m_pools.size() - 1);
    Exchange* ex = &exchange;
    // The job keeps a reference into m_routes, so adding a route while serving could leave it
    // dangling.
    const bool taken = m_pools[pool]->Submit([this, c, ex, &route] {
        try {
            route.handler(ex->req, ex->res);
        } catch (...) {
            // Drops whatever the handler had partly filled in before the exception handler writes
            // its answer.
            ex->res = HttpResponse{};
            m_onException(std::current_exception(), ex->res);
        }
        ex->stage = Exchange::Ready;
        // The exchange may be gone once resumed: nothing touches it after this.
        MHD_resume_connection(c);
    });
    // The job was not run, so this thread still owns the exchange. Resuming makes MHD call Access
    // again, where Ready sends the pool's refusal.
    if (!taken) {
        exchange.res = m_poolFull[pool];
        exchange.stage = Exchange::Ready;
        MHD_resume_connection(c);
    }
}

int HttpServer::Queue(MHD_Connection* c, const HttpResponse& res) {
    MHD_Response* response = nullptr;
    if (res.sharedBody) {
        // The answer holds the body until MHD has sent it, however long after the exchange.
        auto* held = new std::shared_ptr<const std::string>(res.sharedBody);
        // Sends the shared bytes without copying them; the heap-held pointer keeps them alive
        // until MHD calls the callback.
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            (*held)->size(), const_cast<char*>((*held)->data()),
            [](void* cls) { delete static_cast<std::shared_ptr<const std::string>*>(cls); }, held);
        // With no response created the callback will not run, so the holder is freed here.
        if (!response) delete held;
    } else {
        // MHD must copy, since `res` may be a temporary or belong to an Exchange that is deleted
        // before the response is released.
        response = MHD_create_response_from_buffer(
            res.body.size(), const_cast<char*>(res.body.data()), MHD_RESPMEM_MUST_COPY);
    }
    if (!response) return MHD_NO;
    for (const auto& [name, value] : res.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(c, static_cast<unsigned>(res.status), response);
    // Gives up only this function's reference; a queued response keeps its own until it has been
    // sent.
    MHD_destroy_response(response);
    return queued;
}

std::chrono::milliseconds HttpServer::SendTimeout(const HttpResponse& res) const {
    const size_t bytes = res.sharedBody ? res.sharedBody->size() : res.body.size();
    const size_t rate = std::max<size_t>(m_settings.sendBytesPerSecond, 1);
    // Whole seconds are added for the size: at 100000 bytes per second, 250000 bytes add 2 s and
    // 50000 add none. Dividing first also keeps the product from overflowing for large bodies.
    return m_settings.bodyTimeout + std::chrono::milliseconds(bytes / rate * 1000);
}

// Replaces the connection's earlier deadline; zero or less removes it. Does nothing when the
// connection has no Link.
void HttpServer::SetDeadline(MHD_Connection* c, std::chrono::milliseconds after) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    if (!info || !info->socket_context) return;
    static_cast<Link*>(info->socket_context)->deadlineMs =
        after.count() > 0 ? NowMs() + after.count() : 0;
}

void HttpServer::Sweep() {
    const long long now = NowMs();
    // Held for the whole pass: Connection needs the same lock to remove a link, so no link is
    // freed and no socket closed during it.
    std::lock_guard lock(m_linksMutex);
    for (Link* link : m_links) {
        const long long deadline = link->deadlineMs.load();
        if (deadline == 0 || deadline > now || link->fd < 0) continue;
        // The IO thread sees the end of the stream and closes the connection itself.
        ::shutdown(link->fd, SHUT_RDWR);
        // Cleared so that later passes do not shut the same socket again while its IO thread is
        // closing it.
        link->deadlineMs = 0;
    }
}

int HttpServer::Start(const std::string& host, int port) {
    // Keeps Start and Stop from overlapping. Starting a server that already runs gives -1 and
    // leaves it running.
    std::lock_guard life(m_lifeMutex);
    if (!m_valid || m_daemon) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With an empty host this yields the wildcard address, which listens on every interface of the
    // chosen family.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.empty() ? nullptr : host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return -1;
    sockaddr_storage addr{};
    // Only the first address found is used; a host with several is not tried further.
    std::memcpy(&addr, found->ai_addr, std::min<size_t>(found->ai_addrlen, sizeof addr));
    freeaddrinfo(found);
    const bool v6 = addr.ss_family == AF_INET6;
    if (v6)
        reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in*>(&addr)->sin_port = htons(static_cast<uint16_t>(port));

    // With no pool added, 16 threads serve an unbounded queue. The sizes are remembered, so a
    // later Start does not add a second default.
    if (m_poolSizes.empty()) AddPool(16, std::numeric_limits<size_t>::max(), {});
    // Built before the daemon starts, because its first request may reach Dispatch at once.
    for (const auto& [threads, queueCap] : m_poolSizes)
        m_pools.push_back(std::make_unique<Pool>(threads, queueCap));

    const bool tls = !m_cert.empty() && !m_key.empty();
    // Dispatch depends on MHD_ALLOW_SUSPEND_RESUME: MHD permits suspending a connection only if
    // the daemon was started with it.
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    if (tls) flags |= MHD_USE_TLS;
    if (v6) flags |= MHD_USE_IPv6;
    const unsigned ioThreads = static_cast<unsigned>(std::max(m_settings.ioThreads, 1));
    std::vector<MHD_OptionItem> options = {
        {MHD_OPTION_SOCK_ADDR, 0, &addr},
        {MHD_OPTION_CONNECTION_LIMIT, std::max(m_settings.maxConnections, ioThreads), nullptr},
        {MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_settings.connectionsPerAddress, nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, std::max(m_settings.idleTimeoutSeconds, 1), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(m_settings.connectionMemory),
         nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&Glue::Connection), this},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&Glue::Completed), this},
    };
    // With one IO thread, the daemon's own polling thread does the work and no pool is requested.
    if (ioThreads > 1) options.push_back({MHD_OPTION_THREAD_POOL_SIZE, ioThreads, nullptr});
    if (tls) {
        options.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(m_key.c_str())});
        options.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(m_cert.c_str())});
    }
    options.push_back({MHD_OPTION_END, 0, nullptr});
    // Reset before the daemon runs, so that a server started again after Stop does not refuse its
    // first requests.
    m_stopping = false;
    // The port argument is 0 because the address option above already carries the port.
    m_daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &Glue::Access, this, MHD_OPTION_ARRAY,
                                options.data(), MHD_OPTION_END);
    if (!m_daemon) {
        // Destroying the pools joins their idle threads, leaving a later Start an empty list to
        // fill.
        m_pools.clear();
        return -1;
    }
    // Read back from MHD because port 0 lets the system choose one.
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    const int bound = info ? info->port : port;
    {
        std::lock_guard lock(m_runMutex);
        // Set before the sweeper starts and before Listen waits; both would otherwise take the
        // server for stopped and return at once.
        m_running = true;
    }
    // Deadlines are checked a few times within the shortest, and at least each second.
    const auto tick = std::clamp(std::min(m_settings.headerTimeout, m_settings.bodyTimeout) / 4,
                                 std::chrono::milliseconds(10), std::chrono::milliseconds(1000));
    // With timeouts of 10 s and 30 s, a quarter of the shorter is 2.5 s, capped to a 1 s tick; a
    // shortest timeout of 200 ms gives 50 ms.
    m_sweeper = std::thread([this, tick] {
        std::unique_lock lock(m_runMutex);
        while (!m_runChanged.wait_for(lock, tick, [this] { return !m_running; })) {
            // Released while sweeping, so Stop need not wait for a pass to end before it can clear
            // m_running.
            lock.unlock();
            Sweep();
            lock.lock();
        }
    });
    return bound;
}

bool HttpServer::Listen(const std::string& host, int port) {
    if (Start(host, port) < 0) return false;
    std::unique_lock lock(m_runMutex);
    // The condition is tested before sleeping, so a Stop that came between Start and this wait is
    // not missed.
    m_runChanged.wait(lock, [this] { return !m_running; });
    return true;
}

// Blocks until the handlers already accepted have finished. It must not be called from a handler,
// as closing the pools would join the calling thread.
void HttpServer::Stop() {
    std::lock_guard life(m_lifeMutex);
    if (!m_daemon) return;
    // New requests are turned away; those in the pools are answered (each resumes its
    // connection), so that none is left suspended, which MHD cannot stop with.
    m_stopping = true;
    for (auto& pool : m_pools) pool->Close();
    // Ends the IO threads and closes the remaining connections, whose callbacks still use m_links
    // and the settings.
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    {
        std::lock_guard lock(m_runMutex);
        // Changed under the mutex so that a thread between testing the condition and sleeping
        // cannot miss the notification.
        m_running = false;
    }
    m_runChanged.notify_all();
    if (m_sweeper.joinable()) m_sweeper.join();
    // Waits until the daemon has stopped, since an IO thread could still be indexing m_pools in
    // Dispatch before then.
    m_pools.clear();
}

}  // namespace board
