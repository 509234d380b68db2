#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpRequest.h"

namespace fc {

/// Non-blocking HTTP(S) and file:// client: one transfer multiplexer driven by Poll() once a
/// frame. Everything (Get, Post, Poll, Abort, Shutdown, the trace hook, the setters) runs on the
/// thread that made the client; it starts no thread of its own that calls back.
///
/// Rules for every transfer: protocols http, https and file; redirects followed (at most
/// MAX_REDIRECTS) only to http and https, and never from https down to http; TLS peers and host
/// names verified against the system store (or SetCaFile's); bodies over MAX_BODY_BYTES fail; a
/// connection attempt gives up after CONNECT_TIMEOUT_SECONDS, a whole transfer after
/// TOTAL_TIMEOUT_SECONDS, and one that moves less than LOW_SPEED_BYTES_PER_SECOND for
/// LOW_SPEED_SECONDS fails as too slow.
///
/// file:// addresses are read only inside the folders given to SetFileRoots; by default none
/// is, so every file:// address fails. The game sets the content server's file:// base folder
/// and the image cache folders at start-up: HttpClient::Shared().SetFileRoots({...}).
class HttpClient final {
public:
    using FormFields = std::vector<std::pair<std::string, std::string>>;
    /// Called when a request finishes, with its method, its address and "ok" or its error text.
    using TraceHook = std::function<void(const std::string& method, const std::string& url,
                                         const std::string& result)>;

    static constexpr std::size_t MAX_BODY_BYTES = 16u * 1024u * 1024u;
    static constexpr int MAX_REDIRECTS = 5;
    static constexpr long CONNECT_TIMEOUT_SECONDS = 10;
    static constexpr long TOTAL_TIMEOUT_SECONDS = 30;
    static constexpr long LOW_SPEED_BYTES_PER_SECOND = 1;
    /// Longer than the request manager's 10 s time limit: a silent server is for that limit
    /// to report (with its alert), not for a transfer error that the banner keeps quiet.
    static constexpr long LOW_SPEED_SECONDS = 15;

    /// The time limits of a transfer (see above); tests shorten them.
    struct TransferLimits {
        long totalMilliseconds = TOTAL_TIMEOUT_SECONDS * 1000;
        long lowSpeedBytesPerSecond = LOW_SPEED_BYTES_PER_SECOND;
        /// 0: no speed floor.
        long lowSpeedSeconds = LOW_SPEED_SECONDS;
    };

    /// Everything a transfer is bounded by, set up by the one piece of code every transfer of
    /// the game goes through. The defaults are the rules above; this client's requests follow
    /// them with SetTransferLimits' limits and SetCaFile's file, an HttpCall with its own set.
    struct TransferRules {
        /// Redirects followed (to http and https only, never from https to http); with 0 a
        /// redirect is the answer.
        int maxRedirects = MAX_REDIRECTS;
        long connectTimeoutMilliseconds = CONNECT_TIMEOUT_SECONDS * 1000;
        TransferLimits limits;
        /// A longer body fails; the transfer stops as soon as the body passes it.
        std::size_t maxBodyBytes = MAX_BODY_BYTES;
        /// Also fails a body whose declared length is over the limit, before it comes.
        bool refuseDeclaredLength = true;
        /// Offers compressed bodies; they arrive decoded and the limit counts decoded bytes.
        bool offerCompression = true;
        /// The PEM file of the only trusted certificate authorities; "" is the system store.
        std::string caFile;
    };

    HttpClient();
    /// Shutdown(): requests still held elsewhere stay valid, done with the error "aborted".
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    /// The game's one client, made on first use, destroyed at process exit.
    static HttpClient& Shared();
    /// Loads libcurl on a thread of its own (some milliseconds of linking and TLS set-up),
    /// so that a window's first transfer does not spend them in a frame. Any thread; a second
    /// call does nothing. Waited for at process exit.
    static void LoadLibraryAhead();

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

    /// The folders (paths, not addresses) whose files later requests may read through file://
    /// addresses, subfolders included; replaces the previous set. Before a file:// request
    /// starts, its path is percent-decoded, rid of "." and ".." segments and of symbolic links;
    /// unless it then lies inside one of these folders the request is done at once with an
    /// error beginning "file address refused", and nothing is read. An empty set (the default)
    /// refuses every file:// address.
    void SetFileRoots(std::vector<std::string> folders);

    /// Trusts only the certificate authorities in this PEM file for later HTTPS requests, in
    /// place of the system store; "" returns to the system store. For tests with a server of
    /// their own.
    void SetCaFile(const std::string& path);

    /// Limits for later requests; the defaults are the constants above.
    void SetTransferLimits(const TransferLimits& limits);

    // Record and replay (--record, --input) ---------------------------------------------
    /// How one request ended, as a record keeps it.
    struct Answer {
        long frame = 0;        ///< the host frame (SetFrame) it finished in
        bool atStart = false;  ///< done at once inside Get or Post (e.g. a refused address)
        std::string method;
        std::string url;
        int status = 0;
        std::optional<std::string> error;  ///< absent: "ok"
        std::optional<std::string> body;   ///< absent: not kept; the request goes to the network
    };
    /// Called for every finished request, after the trace hook, with whether it finished inside
    /// Get or Post.
    using FinishHook = std::function<void(const HttpRequest& request, bool atStart)>;
    void SetFinishHook(FinishHook hook);
    /// The host's frame number, set before each Poll; recorded answers finish by it.
    void SetFrame(long frame);
    long Frame() const;
    /// Later requests whose method and address match an unused answer (first come, first
    /// taken) take it instead of a transfer: done at once when it was done at once, else in
    /// the first Poll whose frame has reached its frame. An answer "ok" without a body leaves
    /// the request to the network. Replaces the previous answers.
    void SetReplay(std::vector<Answer> answers);
    /// Offline, a request that no recorded answer takes fails at once ("offline") and nothing
    /// goes to the network or a file: a record's replay reads only what it was given.
    void SetOffline(bool offline);
    /// A Poll that first sees a transfer waits up to `limit` of real time for it to end, so that
    /// a run whose frames outrun the network (headless) sees a quick server answer in the next
    /// frame every time, as a window would; a slow one still ends when it ends. 0: no wait.
    void SetSettleTime(std::chrono::milliseconds limit);

private:
    friend class HttpRequest;
    struct Impl;

    std::shared_ptr<HttpRequest> Start(std::string method, const std::string& url,
                                       const FormFields* fields);
    void Abort(HttpRequest& request);

    std::unique_ptr<Impl> m_impl;
};

/// The file:// address of a local path (made absolute against the working folder), with every
/// byte but letters, digits, "-._~" and "/" percent-encoded, so that folders holding "#", "?",
/// "%" or spaces load as themselves.
std::string FileUrl(const std::string& path);

/// What keeps `url` from serving as a base address that document names are appended to, or ""
/// when it can: it must be an http, https or file address (file with an absolute path on this
/// machine), without spaces, control characters, a query or a fragment.
std::string BaseAddressProblem(const std::string& url);

}  // namespace fc
