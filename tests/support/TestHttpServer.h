#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fc::test {

/// A small scripted HTTP/1.1 (or, started with StartTls, HTTPS) server on 127.0.0.1 for tests:
/// one thread accepts, one thread per connection answers, every answer closes its connection. Routes match the path without the
/// query; an unknown path gets 404. Routes may be changed while it runs; every method is
/// thread-safe. Stop() (or the destructor) closes everything, also connections left unanswered.
class TestHttpServer final {
public:
    using Headers = std::vector<std::pair<std::string, std::string>>;

    struct Response {
        int status = 200;
        std::string body;
        Headers headers;
        /// False sends no Content-Length: the body ends when the connection closes.
        bool withLength = true;
        /// False reads the request and then holds the connection open without a word.
        bool answer = true;
        /// Sends only this many bytes of the body, then holds the connection open.
        std::size_t stallAfter = static_cast<std::size_t>(-1);
        /// When above 0, the body goes out in pieces of this many bytes, pieceMilliseconds apart.
        std::size_t pieceBytes = 0;
        int pieceMilliseconds = 0;
    };

    struct Request {
        std::string method;
        std::string target;  // as sent, query included
        std::string path;    // target without the query
        Headers headers;
        std::string body;
        /// The first header of that name (any case), or "" when absent.
        std::string Header(const std::string& name) const;
    };

    TestHttpServer() = default;
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    /// Listens on a free port of 127.0.0.1. False when no socket could be opened. Call once.
    bool Start();
    /// As Start, but speaks TLS with the certificate chain and key in these PEM files.
    bool StartTls(const std::string& certificateFile, const std::string& keyFile);
    /// Closes the listening socket and every connection and waits for the threads. Afterwards
    /// connections to Port() are refused (unless another program takes the port).
    void Stop();

    int Port() const { return m_port; }
    /// "http://127.0.0.1:<port>" (https for a TLS server) followed by `path` (which should
    /// begin with "/"); `host` may name the server otherwise, e.g. "localhost".
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const;

    void SetRoute(const std::string& path, int status, std::string body, Headers headers = {});
    void SetRoute(const std::string& path, Response response);
    void SetNoAnswer(const std::string& path);

    /// Every request received so far, in arrival order (complete requests only).
    std::vector<Request> Requests() const;

private:
    void AcceptLoop();
    void Serve(int connection);
    bool WaitFor(int fd, short events, int milliseconds = -1) const;

    int m_listenFd = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    int m_port = 0;
    void* m_tls = nullptr;  // SSL_CTX*, kept out of this header
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::map<std::string, Response> m_routes;
    std::vector<Request> m_requests;
    std::vector<std::thread> m_connectionThreads;
};

}  // namespace fc::test
