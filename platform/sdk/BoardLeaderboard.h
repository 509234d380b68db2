// The leaderboard shared by many players: a board server reached over HTTP, the local board
// behind it for when the server has never answered.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/Leaderboard.h"

namespace fc {

/// Talks to a board server (`POST /v1/players`, `POST /v1/tickets`, `POST /v1/scores`,
/// `GET /v1/top?n=N`, `GET /v1/players/ID`) without ever blocking a frame: requests are queued
/// and run in order by two threads of its own, one for reports (which wait for the server's
/// replay) and one for the rest, so that a slow report never holds up the standing; their
/// answers are applied on the frame thread by `Poll`. The queries of `Leaderboard` answer at once
/// from the last answers (kept in the store, so they outlive the run), else from `local`.
///
/// Kept in the SQLite file at `databasePath`, per server address: the account (`board_account`:
/// the player's id and secret token, which go nowhere else: not in the trace, a log or the
/// status line), one unused ticket (`board_ticket`), the reports not yet answered
/// (`board_outbox`, sent oldest first at `Start` and after each report) and the last answers
/// (`board_answers`). A report the server refuses (409, 422 and other 4xx but 429) is dropped
/// with one trace line; 429, 5xx and network failures keep it for later. Traces `board`
/// (request, status, result) for every request on the frame thread.
class BoardLeaderboard final : public Leaderboard {
public:
    /// A ranked play's ticket; `id` is the server's value (text or number).
    struct Ticket {
        nlohmann::json id;
        std::int64_t seed = 0;
        /// The id as one word of a record line ("" when it cannot be one).
        std::string Word() const;
    };
    static constexpr auto TICKET_LIFETIME = std::chrono::hours(20);  // the server's is a day
    static constexpr long CONNECT_TIMEOUT_MS = 3000;
    static constexpr long TRANSFER_TIMEOUT_MS = 8000;
    /// A report waits for the server's replay of its record.
    static constexpr long REPORT_TIMEOUT_MS = 20000;

    /// `baseUrl`: http(s), a final "/" or not. `boardId`: the game's board, which stands for the
    /// server's. `localPlayer`: the id the game knows its player by. `local`: the board used as
    /// long as the server never answered.
    BoardLeaderboard(std::string baseUrl, std::string databasePath, std::string boardId,
                     std::string localPlayer, std::shared_ptr<Leaderboard> local);
    /// Finish(0): running requests are cut off, what was to be stored is stored.
    ~BoardLeaderboard() override;

    /// The board the game services route to, or null.
    static std::shared_ptr<BoardLeaderboard> Active();
    static void SetActive(std::shared_ptr<BoardLeaderboard> board);

    /// Queues, in this order: the player's creation on the server (when this server has no
    /// account for us yet), the reports left from earlier runs, and a ticket when none is held.
    void Start();
    /// Queues a ticket request unless a ticket is held or on its way.
    void FetchTicket();
    /// The unused ticket held now (from the store or fetched during this run).
    const std::optional<Ticket>& HeldTicket() const { return m_ticket; }
    /// Takes the held ticket for the play that starts: forgotten here and in the store.
    std::optional<Ticket> TakeTicket();
    /// The next Submit is the report of a ranked play: it goes to the server with `ticket` and
    /// the record `record()` gives then. Later Submits stay on the local board.
    void SetRankedPlay(Ticket ticket, std::function<std::string()> record);
    /// The next Submit stays on the local board (a play without a ticket).
    void ClearRankedPlay();
    /// A ticket request is on its way.
    bool TicketComing() const { return m_ticketComing; }
    /// Waits up to `limit` for the ticket on its way, applying what arrives (Poll): for runs
    /// whose frames pass faster than a request (headless), so that no play starts while its
    /// ticket may still come. Frame thread.
    void AwaitTicket(std::chrono::milliseconds limit);

    /// Asks for the top `rows` (1..100) and, with `own`, the player's own row; `done` runs on
    /// the frame thread once they are answered or failed, the answers applied by then.
    void Refresh(int rows, bool own, std::function<void()> done);

    /// Runs the answers that arrived, on the frame thread. Call once a frame.
    void Poll();
    /// Waits up to `limit` for every queued and running request, then cuts off what is left
    /// (kept for the next start) and stops the thread. True when all finished in time.
    /// `giveUp`, when given, is asked every few milliseconds: true ends the wait at once (a
    /// signal asked the process to end).
    bool Finish(std::chrono::milliseconds limit, const std::function<bool()>& giveUp = nullptr);
    /// Requests queued or running.
    size_t Pending() const;

    bool Submit(const std::string& board, const std::string& player, const std::string& name,
                int64_t score) override;
    std::optional<std::vector<Score>> Top(const std::string& board, Span span, int rows) override;
    std::optional<Score> Standing(const std::string& board, const std::string& player,
                                  Span span) override;
    int64_t Count(const std::string& board, Span span) override;
    std::optional<std::vector<std::string>> Boards() override;

private:
    struct Reply;
    struct Account;

    enum Lane { REPORTS, QUERIES, LANES };
    void Queue(Lane lane, std::function<void()> job);
    void Answer(std::function<void()> result);
    void Work(Lane lane);
    Reply Call(const std::string& method, const std::string& path, const std::string& body,
               bool withToken, long timeoutMs = TRANSFER_TIMEOUT_MS);
    std::optional<nlohmann::json> PlayerId();
    bool EnsurePlayer();
    void SendOutbox();
    void StoreAnswer(const std::string& what, const nlohmann::json& body);
    void TraceReply(const std::string& request, const Reply& reply, const std::string& result,
                    const std::string& reason = "");
    void ApplyAnswer(const std::string& what, const nlohmann::json& body);
    bool ServerAnswered() const;
    bool Stopped() const;

    const std::string m_base;  // without the final "/"
    const std::string m_path;
    const std::string m_boardId;
    const std::string m_localPlayer;
    const std::shared_ptr<Leaderboard> m_local;

    // Frame thread.
    std::optional<Ticket> m_ticket;
    bool m_ticketComing = false;
    std::optional<Ticket> m_rankedTicket;
    std::function<std::string()> m_rankedRecord;
    std::map<std::string, nlohmann::json> m_answers;  // "top1", "top10", "own"

    // Worker threads, under m_accountMutex (held while the player is made).
    std::mutex m_accountMutex;
    std::unique_ptr<Account> m_account;
    bool m_accountLoaded = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;  // jobs queued, or stop
    std::condition_variable m_idle;  // a job finished
    std::deque<std::function<void()>> m_jobs[LANES];
    std::vector<std::function<void()>> m_results;
    bool m_busy[LANES] = {};
    bool m_stop = false;
    std::atomic<bool> m_cutOff{false};  // requests fail at once from now on
    std::thread m_threads[LANES];
};

}  // namespace fc
