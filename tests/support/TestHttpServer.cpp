/*
 * Answers HTTP or HTTPS requests on the loopback address with scripted responses, using one
 * accepting thread and one thread per connection. Serve reads a whole request, records it, copies
 * the matching route under m_mutex and sends the answer through Connection, which hides whether
 * TLS is in use. Waits for a socket go through WaitFor, which also watches a wake pipe; Stop
 * writes to that pipe and then joins the threads, so a silent client does not hold it up.
 * m_stopping is not cleared again, so an object serves for one start and one stop.
 */
#include "tests/support/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace fc::test {

namespace {

// Checked before each read, so the buffer can pass this limit by up to one read of 16 KiB.
constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;

// The lambda takes unsigned char because std::tolower is undefined for negative char values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A status without an entry goes out with the placeholder "Status"; clients act on the number, not
// on this text.
const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 303:
            return "See Other";
        case 307:
            return "Temporary Redirect";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Status";
    }
}

// Header names are compared without regard to case, as HTTP defines them.
bool HasHeader(const TestHttpServer::Headers& headers, const std::string& name) {
    return std::any_of(headers.begin(), headers.end(),
                       [&](const auto& header) { return Lower(header.first) == Lower(name); });
}

// One accepted connection, plain or TLS. Reads and writes wait through the server's WaitFor, so
// Stop() releases them either way; they return 0 or less once the peer or the server is gone.
class Connection final {
public:
    using Waiter = std::function<bool(short)>;
    // The descriptor is borrowed: the thread that runs Serve closes it after this object is gone.
    Connection(int fd, SSL_CTX* tls, Waiter wait) : m_fd(fd), m_wait(std::move(wait)) {
        if (tls != nullptr) {
            m_ssl = SSL_new(tls);
            // With a blocking socket OpenSSL would wait inside its own calls, where the wake pipe
            // cannot reach it. Non-blocking, it reports what it waits for and Retry does the
            // waiting.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            SSL_set_fd(m_ssl, fd);
            // Partial writes let SSL_write return once some of the data is out; sendAll in Serve
            // carries on from the returned count.
            SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        }
    }
    ~Connection() {
        if (m_ssl != nullptr) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// The handshake; true at once for a plain connection. A client that refuses the
    /// certificate ends it here.
    bool Open() {
        if (m_ssl == nullptr) {
            return true;
        }
        return Retry([this] { return SSL_accept(m_ssl); }) > 0;
    }
    long Recv(char* buffer, std::size_t size) {
        if (m_ssl == nullptr) {
            // Returns 0 when the peer has finished sending and -1 when the server stops.
            return m_wait(POLLIN) ? recv(m_fd, buffer, size, 0) : -1;
        }
        return Retry([&] { return SSL_read(m_ssl, buffer, static_cast<int>(size)); });
    }
    long Send(const char* data, std::size_t size) {
        if (m_ssl == nullptr) {
            while (true) {
                if (!m_wait(POLLOUT)) {
                    return -1;
                }
                // MSG_DONTWAIT gives a short count instead of blocking on a large body, and
                // MSG_NOSIGNAL turns a vanished client into an error instead of a SIGPIPE that
                // would end the test program.
                const ssize_t count = send(m_fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (count < 0 && (errno == EAGAIN || errno == EINTR)) {
                    continue;
                }
                return count;
            }
        }
        return Retry([&] { return SSL_write(m_ssl, data, static_cast<int>(size)); });
    }
    // The TLS close message has to leave before the write side shuts. The end of the stream is
    // also what ends a body sent without Content-Length.
    void EndWrites() {
        if (m_ssl != nullptr) {
            SSL_shutdown(m_ssl);
        }
        shutdown(m_fd, SHUT_WR);
    }

private:
    // Repeats an SSL call until it makes progress or fails for good. The direction to wait for
    // comes from SSL_get_error, since a TLS read may need to write first and a write may need to
    // read.
    template <typename Call>
    long Retry(Call call) {
        while (true) {
            // SSL_get_error also looks at this thread's error queue, so an older entry left there
            // would make a mere wait look like a failure.
            ERR_clear_error();
            const int result = call();
            if (result > 0) {
                return result;
            }
            const int error = SSL_get_error(m_ssl, result);
            if (error == SSL_ERROR_WANT_READ) {
                if (!m_wait(POLLIN)) return -1;
            } else if (error == SSL_ERROR_WANT_WRITE) {
                if (!m_wait(POLLOUT)) return -1;
            } else {
                return -1;
            }
        }
    }

    int m_fd;
    SSL* m_ssl = nullptr;
    Waiter m_wait;
};

}  // namespace

std::string TestHttpServer::Request::Header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (Lower(key) == Lower(name)) {
            return value;
        }
    }
    return {};
}

// The threads use the context for new connections, so they must have ended before it is freed.
// SSL_CTX_free accepts null, which covers a plain server.
TestHttpServer::~TestHttpServer() {
    Stop();
    SSL_CTX_free(static_cast<SSL_CTX*>(m_tls));
}

bool TestHttpServer::StartTls(const std::string& certificateFile, const std::string& keyFile) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    if (context == nullptr) {
        return false;
    }
    // Stored before the files are loaded, so the destructor frees it on failure too, and before
    // Start, because the threads read m_tls without a lock.
    m_tls = context;
    if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
        return false;
    }
    return Start();
}

// The pipe is made first because WaitFor polls it from the first wait on. If a later step fails,
// its two ends stay open until Stop closes them.
bool TestHttpServer::Start() {
    int wake[2];
    if (pipe(wake) != 0) {
        return false;
    }
    m_wakeRead = wake[0];
    m_wakeWrite = wake[1];

    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listenFd, 64) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(m_listenFd);
        m_listenFd = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    // The thread starts last, when the descriptors are set. The socket already listens, so a
    // client may connect as soon as Start returns.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void TestHttpServer::Stop() {
    // Only the first call does the work, so the destructor may follow an explicit Stop.
    if (m_stopping.exchange(true)) {
        return;
    }
    // The wake pipe is never read, so it stays readable and releases every waiting thread.
    if (m_wakeWrite >= 0) {
        const char byte = 0;
        [[maybe_unused]] const auto written = write(m_wakeWrite, &byte, 1);
    }
    // The accepting thread ends first; after that no new connection thread can be added to the
    // list taken below.
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    std::vector<std::thread> threads;
    {
        // The list is taken under the lock but joined outside it: a connection thread may still
        // need m_mutex to record its request, and joining while holding it would deadlock.
        std::lock_guard lock(m_mutex);
        threads.swap(m_connectionThreads);
    }
    for (auto& thread : threads) {
        thread.join();
    }
    // Closed only after every thread has ended, so none of them polls a descriptor number that has
    // been closed or reused.
    for (int* fd : {&m_listenFd, &m_wakeRead, &m_wakeWrite}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::string TestHttpServer::Url(const std::string& path, const std::string& host) const {
    return std::string(m_tls != nullptr ? "https://" : "http://") + host + ":" +
           std::to_string(m_port) + path;
}

void TestHttpServer::SetRoute(const std::string& path, int status, std::string body,
                              Headers headers) {
    Response response;
    response.status = status;
    response.body = std::move(body);
    response.headers = std::move(headers);
    SetRoute(path, std::move(response));
}

// Replaces the whole earlier response for that path. A request already being answered keeps the
// copy it took.
void TestHttpServer::SetRoute(const std::string& path, Response response) {
    std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(response);
}

void TestHttpServer::SetNoAnswer(const std::string& path) {
    Response response;
    response.answer = false;
    SetRoute(path, std::move(response));
}

std::vector<TestHttpServer::Request> TestHttpServer::Requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Waits for `events` on `fd`. True means ready or timed out, false means the server is stopping or
// poll failed; a negative time waits without limit.
bool TestHttpServer::WaitFor(int fd, short events, int milliseconds) const {
    pollfd fds[2] = {{fd, events, 0}, {m_wakeRead, POLLIN, 0}};
    while (!m_stopping) {
        const int ready = poll(fds, 2, milliseconds);
        if (ready == 0) {
            return true;  // only a timed wait ends this way
        }
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // The pipe is looked at first, so stopping wins over data that is ready at the same
        // moment.
        if (fds[1].revents != 0) {
            return false;
        }
        // Errors and hang-ups count as ready too; the read or write that follows then reports
        // them.
        if (fds[0].revents != 0) {
            return true;
        }
    }
    return false;
}

void TestHttpServer::AcceptLoop() {
    while (WaitFor(m_listenFd, POLLIN)) {
        const int connection = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            continue;
        }
        std::lock_guard lock(m_mutex);
        // A finished thread stays in the list until Stop joins it. Serve returns before the close,
        // so its Connection can still send the TLS goodbye.
        m_connectionThreads.emplace_back([this, connection] {
            Serve(connection);
            close(connection);
        });
    }
}

void TestHttpServer::Serve(int fd) {
    Connection connection(fd, static_cast<SSL_CTX*>(m_tls),
                          [this, fd](short events) { return WaitFor(fd, events); });
    if (!connection.Open()) {
        return;
    }
    // Read the head, then as much body as Content-Length announces.
    std::string received;
    char buffer[16 * 1024];
    std::size_t headEnd = std::string::npos;
    // The search covers all bytes so far, because the blank line may be split between two reads.
    while (headEnd == std::string::npos) {
        if (received.size() > MAX_HEADER_BYTES) {
            return;
        }
        const long count = connection.Recv(buffer, sizeof(buffer));
        if (count <= 0) {
            return;
        }
        received.append(buffer, static_cast<std::size_t>(count));
        headEnd = received.find("\r\n\r\n");
    }

    Request request;
    const std::string head = received.substr(0, headEnd);
    std::size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const auto firstSpace = requestLine.find(' ');
    // With no first space, npos + 1 wraps to 0 and this search is harmless; the check below
    // rejects the request.
    const auto secondSpace = requestLine.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) {
        return;
    }
    request.method = requestLine.substr(0, firstSpace);
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    // For "/a?b=1" this gives "/a"; without a "?" the count is npos and the whole target is kept.
    request.path = request.target.substr(0, request.target.find('?'));
    // lineEnd marks the line break before the next header. The last header has none after it, as
    // the head was cut before the blank line, so lineEnd becomes npos and ends the loop.
    while (lineEnd != std::string::npos && lineEnd < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd - start);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            request.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
        }
    }
    // Skips the four bytes of the blank line; what the last read brought beyond them is the start
    // of the body.
    request.body = received.substr(headEnd + 4);
    const std::size_t bodyLength =
        std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
    // Without a Content-Length header the length parses as 0 and no body is awaited.
    while (request.body.size() < bodyLength) {
        const long count = connection.Recv(buffer, sizeof(buffer));
        if (count <= 0) {
            return;
        }
        request.body.append(buffer, static_cast<std::size_t>(count));
    }

    Response response;
    response.status = 404;
    response.body = "no route";
    {
        // Recorded before anything is sent, so a test that has its answer also finds the request
        // in Requests(). The route is copied so that the lock is not held during slow sends.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        if (auto route = m_routes.find(request.path); route != m_routes.end()) {
            response = route->second;
        }
    }

    if (!response.answer) {
        // Hold on until the client hangs up or the server stops.
        WaitFor(fd, POLLIN | POLLRDHUP);
        return;
    }

    std::string reply =
        "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) {
        reply += name + ": " + value + "\r\n";
    }
    // The length is that of the full body, also for HEAD and for a stall: with 100 bytes and
    // stallAfter 40 the client is promised 100 and gets 40. A route's own Content-Length is left
    // as it is.
    if (response.withLength && !HasHeader(response.headers, "Content-Length")) {
        reply += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    }
    reply += "Connection: close\r\n\r\n";
    std::string body = request.method == "HEAD" ? std::string() : response.body;
    // The default stallAfter is the largest size_t, so no body exceeds it; an empty HEAD body
    // cannot stall either.
    const bool stalls = response.stallAfter < body.size();
    if (stalls) {
        body.resize(response.stallAfter);
    }

    auto sendAll = [&](const std::string& out) {
        std::size_t sent = 0;
        while (sent < out.size()) {
            const long count = connection.Send(out.data() + sent, out.size() - sent);
            if (count <= 0) {
                return false;  // the client hung up, e.g. after refusing an oversized body
            }
            sent += static_cast<std::size_t>(count);
        }
        return true;
    };
    if (response.pieceBytes == 0) {
        if (!sendAll(reply + body)) {
            return;
        }
    } else {
        if (!sendAll(reply)) {
            return;
        }
        // Ten bytes with pieceBytes 4 go out as 4, 4 and 2, with a wait before each piece, the
        // first included.
        for (std::size_t at = 0; at < body.size(); at += response.pieceBytes) {
            // A timed wait on the wake pipe alone: false once the server stops.
            if (!WaitFor(m_wakeRead, 0, response.pieceMilliseconds) ||
                !sendAll(body.substr(at, response.pieceBytes))) {
                return;
            }
        }
    }
    if (stalls) {
        WaitFor(fd, POLLIN | POLLRDHUP);
        return;
    }
    connection.EndWrites();
}

}  // namespace fc::test
