// The board's HTTP API on an HttpServer: players, tickets, scores proved by replays, the top list
// and its web page. Replays run in a ReplayQueue; submissions wait for them on handler threads of
// their own, and every other request is answered from the store alone on other threads, so that
// queries never wait for a replay.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "board/HttpServer.h"
#include "board/PlayFiles.h"
#include "board/Replay.h"
#include "board/ReplayQueue.h"
#include "board/Store.h"

namespace board {

struct ServerSettings {
    /// The game executable for each version of the records it replays; each version has its own board.
    std::map<int, std::string> games;
    /// Versions whose records are refused (their boards still show).
    std::set<int> retired;
    int workers = 1;
    size_t queueCap = 8;  ///< replays waiting beside the running ones; more get 503
    /// A replay is given replayStartSeconds, and a second for each replayFramesPerSecond of
    /// the frames it may run, up to replayTimeoutSeconds.
    int replayTimeoutSeconds = 60;
    double replayStartSeconds = 5;
    double replayFramesPerSecond = 5000;
    /// Seconds a play may run past its record's last input before its game over: after the
    /// last tap the bots' plays end within 2.4 s.
    double idleSeconds = 5;
    /// Seconds a proof of one play runs before its play scene, its frames not yet counted: the
    /// game's start and logo take 4.7 s.
    double startSeconds = 8;
    /// A play sent sooner after its ticket than it takes to play, less this margin, is refused;
    /// allowFastPlays waives it (tests and bots, whose headless plays outrun the clock).
    long long playTimeMarginSeconds = 5;
    bool allowFastPlays = false;
    RecordLimits limits;
    long long ticketLifetimeSeconds = 24 * 60 * 60;
    /// Unused tickets a player holds; a new one beyond them replaces the oldest.
    int ticketsPerPlayer = 16;
    /// Limits counted in the store, shared by every server on it; 0 turns one off. An address is
    /// an IPv4 address or an IPv6 /64.
    int submissionsPerMinute = 30;  ///< by one player
    int submissionsPerAddressMinute = 240;
    int playersPerAddressHour = 300;
    int playersPerAddressDay = 1000;
    std::string certFile, keyFile;  ///< both set: HTTPS
    /// Where records are replayed when shared with other servers (Redis); nothing: a pool of
    /// `workers` on this machine with `queueCap` waiting.
    std::shared_ptr<ReplayQueue> replays;
    /// Threads that answer everything but submissions, which have workers + queueCap of their own.
    int queryThreads = 16;
    int ioThreads = 4;  ///< read and write every connection, event-driven
    /// A connection silent this long is closed.
    int idleTimeoutSeconds = 10;
    /// From connect (or the previous answer) until the request's headers are in.
    std::chrono::milliseconds headerTimeout{10'000};
    /// From the headers until the body is in; also bounds sending the answer.
    std::chrono::milliseconds bodyTimeout{30'000};
    /// Connections open at once from one address (a household behind one NAT stays under it).
    unsigned connectionsPerAddress = 32;
    unsigned maxConnections = 10'000;
    /// The browser build served at /play (and linked from the page); "": /play is not served.
    std::string playDir;
    PlayLimits playLimits;
    /// Seconds since the epoch; a test may move it.
    std::function<long long()> clock = [] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
    };
};

/// How the server replays a record of `header` on a ticket of `seed`: that version's game, the
/// frames the record's play can run (its last input, idleSeconds more, and startSeconds before a
/// proof's play scene, at its shortest step) and the time they may take.
ReplaySettings ReplaySettingsFor(const ServerSettings& settings, const RecordHeader& header,
                                 long long seed);

/// Why a request is turned away: its HTTP status and the reason its JSON body gives.
struct Refusal {
    int status = 400;
    std::string reason;
    int retryAfterSeconds = 0;  ///< sent as Retry-After when above 0
};

class BoardServer final {
public:
    BoardServer(Store& store, ServerSettings settings);
    ~BoardServer();
    BoardServer(const BoardServer&) = delete;
    BoardServer& operator=(const BoardServer&) = delete;

    /// False when the certificate or key cannot be used.
    bool Valid() const;
    /// Binds `host`:`port` (0: a free one) and serves on a thread of its own; the port, or -1.
    int Start(const std::string& host, int port);
    /// Serves on the calling thread until Stop.
    bool Listen(const std::string& host, int port);
    void Stop();

    /// The version GET requests show when they name none: the newest that is not retired.
    int CurrentVersion() const;

private:
    void Routes();
    void CreatePlayer(const HttpRequest& req, HttpResponse& res);
    void DeletePlayer(const HttpRequest& req, HttpResponse& res);
    void IssueTicket(const HttpRequest& req, HttpResponse& res);
    void SubmitScore(const HttpRequest& req, HttpResponse& res);
    /// The record's version against the games and the retired, then its ticket against the
    /// request's and the store's: unknown, another player's, used, expired, of another seed.
    /// Nothing, with `ticket` set to the stored one, when the record may be replayed.
    std::optional<Refusal> CheckVersionAndTicket(const RecordHeader& header,
                                                 const std::string& ticketId,
                                                 const std::string& player, Ticket& ticket);
    /// Replays the record (or joins its replay in flight) and waits for it: nothing when it
    /// reaches `score`.
    std::optional<Refusal> CheckReplay(const std::string& record, const RecordHeader& header,
                                       const Ticket& ticket, long long score);
    /// Keeps a replayed score with its record and answers with the player's standing after it.
    void CommitScore(HttpResponse& res, int version, const Ticket& ticket,
                     const std::string& hash, const std::string& record, long long score,
                     const std::string& player);
    /// The board a GET names with `version`, else the current one; answers 400 when unreadable.
    std::optional<int> BoardVersion(const HttpRequest& req, HttpResponse& res);
    void GetTop(const HttpRequest& req, HttpResponse& res);
    void GetPlayer(const HttpRequest& req, HttpResponse& res);
    /// The record of the player's best, as text: anyone may replay it and see the score.
    void GetRun(const HttpRequest& req, HttpResponse& res);
    void Page(const HttpRequest& req, HttpResponse& res);
    /// /play: a redirect to /play/, whose files are the browser build's.
    void PlayRedirect(const HttpRequest& req, HttpResponse& res);
    void PlayFile(const HttpRequest& req, HttpResponse& res);
    /// The player whose bearer token this is (of `id` when given); answers 401 when none.
    std::optional<Player> Authorize(const HttpRequest& req, HttpResponse& res,
                                    const std::string& id);
    /// One submission of the player from the address, counted against both limits; a 429 when
    /// either is full.
    std::optional<Refusal> WithinRate(const std::string& player, const std::string& address);

    Store& m_store;
    ServerSettings m_settings;
    std::shared_ptr<ReplayQueue> m_replays;
    std::unique_ptr<HttpServer> m_http;
    std::unique_ptr<PlayFiles> m_play;      ///< nothing when /play is not served
    int m_submitPool = 0, m_queryPool = 0;  ///< m_http's pools
};

}  // namespace board
