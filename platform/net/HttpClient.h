#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace fc {

/// Non-blocking HTTP(S) and file:// client: one transfer multiplexer driven by Poll() once a
/// frame. Everything (Get, Post, Poll, Abort, Shutdown, the trace hook) runs on the thread that
/// made the client; it starts no thread of its own that calls back.
///
/// Rules for every transfer: protocols http, https and file; redirects followed (at most
/// MAX_REDIRECTS) only to http and https; TLS peers and host names verified against the system
/// store; bodies over MAX_BODY_BYTES fail; a connection attempt gives up after
/// CONNECT_TIMEOUT_SECONDS. There is no overall time limit: a server that accepts and never
/// answers leaves the request running until the caller gives up or aborts it.
class HttpClient final {
public:
    using FormFields = std::vector<std::pair<std::string, std::string>>;
    /// Called when a request finishes, with its method, its address and "ok" or its error text.
    using TraceHook = std::function<void(const std::string& method, const std::string& url,
                                         const std::string& result)>;

    static constexpr std::size_t MAX_BODY_BYTES = 16u * 1024u * 1024u;
    static constexpr int MAX_REDIRECTS = 5;
    static constexpr long CONNECT_TIMEOUT_SECONDS = 10;

    HttpClient();
    /// Shutdown(): requests still held elsewhere stay valid, done with the error "aborted".
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The game's one client, made on first use, destroyed at process exit.
    static HttpClient& Shared();

    /// Starts a GET and returns at once; the request is never null. A request that cannot even
    /// be set up is returned already done with an error.
    std::shared_ptr<HttpRequest> Get(const std::string& url);

    /// Starts a form POST (application/x-www-form-urlencoded): each field's name and value are
    /// percent-encoded and sent in the given order. No fields sends an empty form.
    std::shared_ptr<HttpRequest> Post(const std::string& url, const FormFields& fields);

    /// Moves every running transfer on as far as it can without waiting, and finishes the
    /// requests whose transfers ended. Call once a frame. Trace hooks run from here.
    void Poll();

    /// Blocks for at most `maxMilliseconds` until some transfer has work for Poll(). For tools
    /// and tests that wait on a request; never call it from the frame loop.
    void Wait(int maxMilliseconds);

    /// Number of requests still running.
    std::size_t RunningCount() const;

    /// Ends every running request with the error "aborted" and frees the transfer state, without
    /// calling the trace hook (at process exit its target may be gone). The client stays usable:
    /// a later Get or Post starts afresh.
    void Shutdown();

    /// Replaces the trace hook; an empty function turns tracing off.
    void SetTraceHook(TraceHook hook);

private:
    friend class HttpRequest;
    struct Impl;

    std::shared_ptr<HttpRequest> Start(std::string method, const std::string& url,
                                       const FormFields* fields);
    void Abort(HttpRequest& request);

    std::unique_ptr<Impl> m_impl;
};

}  // namespace fc
