// The board's HTTP API on cpp-httplib: players, tickets, scores proved by replays, the top list
// and its web page. Replays run in a ReplayQueue; every other request is answered by the HTTP
// threads from the store alone, so that queries never wait for a replay.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "board/Replay.h"
#include "board/ReplayQueue.h"
#include "board/Store.h"

namespace httplib {
class Server;
class Request;
class Response;
}  // namespace httplib

namespace board {

struct ServerSettings {
    /// The game executable for each version of the records it replays; each version has its own board.
    std::map<int, std::string> games;
    /// Versions whose records are refused (their boards still show).
    std::set<int> retired;
    int workers = 1;
    size_t queueCap = 8;  ///< replays waiting beside the running ones; more get 503
    int replayTimeoutSeconds = 60;
    /// Frames a replay may run past the record's last line before it must have ended.
    long idleFrames = 60L * 60 * 10;
    RecordLimits limits;
    long long ticketLifetimeSeconds = 24 * 60 * 60;
    int submissionsPerMinute = 30;
    std::string certFile, keyFile;  ///< both set: HTTPS
    /// Where records are replayed when shared with other servers (Redis); nothing: a pool of
    /// `workers` on this machine with `queueCap` waiting.
    std::shared_ptr<ReplayQueue> replays;
    /// Seconds since the epoch; a test may move it.
    std::function<long long()> clock = [] {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
    };
};

/// How the server replays a record of `header` on a ticket of `seed`: that version's game, caps
/// of frames and time from `settings`.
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
    void CreatePlayer(const httplib::Request& req, httplib::Response& res);
    void DeletePlayer(const httplib::Request& req, httplib::Response& res);
    void IssueTicket(const httplib::Request& req, httplib::Response& res);
    void SubmitScore(const httplib::Request& req, httplib::Response& res);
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
    void CommitScore(httplib::Response& res, int version, const Ticket& ticket,
                     const std::string& hash, const std::string& record, long long score,
                     const std::string& player);
    /// The board a GET names with `version`, else the current one; answers 400 when unreadable.
    std::optional<int> BoardVersion(const httplib::Request& req, httplib::Response& res);
    void GetTop(const httplib::Request& req, httplib::Response& res);
    void GetPlayer(const httplib::Request& req, httplib::Response& res);
    /// The record of the player's best, as text: anyone may replay it and see the score.
    void GetRun(const httplib::Request& req, httplib::Response& res);
    void Page(const httplib::Request& req, httplib::Response& res);
    /// The player whose bearer token this is (of `id` when given); answers 401 when none.
    std::optional<Player> Authorize(const httplib::Request& req, httplib::Response& res,
                                    const std::string& id);
    bool WithinRate(const std::string& player);

    Store& m_store;
    ServerSettings m_settings;
    std::shared_ptr<ReplayQueue> m_replays;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    std::atomic<bool> m_listenDone{false};
    std::mutex m_rateMutex;
    std::map<std::string, std::deque<long long>> m_recent;  ///< submission times by player
};

}  // namespace board
