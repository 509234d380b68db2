// Where the board keeps its players, tickets, accepted records and bests: one interface, kept
// by SQLite on one machine or by Redis for several board servers sharing one store.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace board {

struct Player {
    std::string id;
    std::string name;
    std::string tokenHash;  ///< SHA-256 of the token, hex; the token itself is never kept
};

struct Ticket {
    std::string id;
    std::string player;
    long long seed = 0;
    long long issued = 0;  ///< seconds since the epoch
    bool used = false;
};

/// Where a player stands on one board. `ranked` is false while they have no score there.
struct Standing {
    bool ranked = false;
    long long best = 0;
    long long rank = 0;     ///< 1 + the number of players with a strictly higher best
    long long players = 0;  ///< players with a score on the board
};

/// An accepted record, kept under its hash with the answer it got, so that a retry gets it again.
struct Submission {
    std::string player;
    long long score = 0;
    Standing standing;
};

struct TopEntry {
    std::string name;
    long long score = 0;
    std::string player;      ///< the player's id
    bool hasRecord = false;  ///< the record of this best is kept (not for bulk-loaded bests)
};

enum class CommitOutcome { Accepted, TicketUsed, RecordTaken, PlayerGone };

/// Ids are random and names are chosen: a clash of each is answered differently.
enum class AddOutcome { Added, IdTaken, NameTaken };

/// At most `limit` takes of `key` in any `windowSeconds`; the key names what is counted
/// ("players-by-address:203.0.113.9"), and every server on one store counts together.
struct RateLimit {
    std::string key;
    long long limit = 0;
    long long windowSeconds = 0;
};

/// Why a take was refused: which of the limits was full, and the seconds until its oldest
/// take leaves the window.
struct RateWait {
    size_t limit = 0;  ///< an index into the limits given
    long long seconds = 0;
};

/// What two names compare as: NFKC with case folded and default-ignorable characters dropped,
/// so that "ANN", "ann" and "Ａｎｎ" are one name. Bytes that are not UTF-8 are their own key.
std::string NameKey(const std::string& name);

/// How long an expired ticket is kept, so that a late submission hears "expired", not "unknown".
constexpr long long TICKET_GRACE_SECONDS = 24 * 60 * 60;

/// The store could not be reached or refused a command; the request gets 503, nothing is half done.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Every method is safe to call from several threads at once and may throw StoreError.
class Store {
public:
    virtual ~Store() = default;

    /// Adds the player unless one with that id, or with a name of the same NameKey, exists.
    virtual AddOutcome AddPlayer(const Player& player) = 0;
    virtual std::optional<Player> FindPlayer(const std::string& id) = 0;
    /// The player whose token has this hash (a hash of 32 random bytes: looking it up shows
    /// nothing of the token).
    virtual std::optional<Player> FindPlayerByToken(const std::string& tokenHash) = 0;
    /// Removes the player with their tickets, records and scores on every board, and frees their
    /// name. False when unknown.
    virtual bool DeletePlayer(const std::string& id) = 0;

    /// Keeps the ticket; when its player then holds more than `keepUnused` unused tickets, the
    /// oldest unused ones go. A ticket is forgotten TICKET_GRACE_SECONDS after it expired
    /// (`lifetimeSeconds` after `issued`).
    virtual void AddTicket(const Ticket& ticket, long long lifetimeSeconds, int keepUnused) = 0;
    virtual std::optional<Ticket> FindTicket(const std::string& id) = 0;
    /// Marks the ticket used without a score: its play was replayed and refused.
    virtual void UseTicket(const std::string& id) = 0;

    virtual std::optional<Submission> FindSubmission(const std::string& recordHash) = 0;
    /// In one step: marks the ticket used, keeps the record's hash for its player, raises the
    /// player's best on the version's board to `score` when higher and then keeps `record` as
    /// the proof of that best (an equal score keeps the earlier proof), and gives the standing
    /// after. Nothing changes unless the outcome is Accepted.
    virtual CommitOutcome Commit(int version, const Ticket& ticket, const std::string& recordHash,
                                 const std::string& record, long long score,
                                 Standing& standing) = 0;
    /// The record that proves the player's best on the version's board, as it was accepted;
    /// nothing when there is no best or its record is not kept.
    virtual std::optional<std::string> BestRecord(int version, const std::string& player) = 0;

    virtual Standing StandingOf(int version, const std::string& player) = 0;
    /// The `n` best, best first; and the number of players on the board.
    virtual std::vector<TopEntry> Top(int version, int n, long long& players) = 0;

    /// At `now` (seconds), one take of each of `limits`, all or none: nothing when taken, else the
    /// first that was full. Refused takes are not counted.
    virtual std::optional<RateWait> TakeSlots(const std::vector<RateLimit>& limits,
                                              long long now) = 0;

    /// For the load bench only: puts players and raises their bests without tickets or replays.
    /// `scores` pairs an index into `players` with a score.
    virtual void BulkLoad(int version, const std::vector<Player>& players,
                          const std::vector<std::pair<size_t, long long>>& scores) = 0;
};

/// "sqlite:PATH" or "redis://HOST:PORT"; nullptr with `error` set when it cannot be opened.
std::unique_ptr<Store> OpenStore(const std::string& where, std::string& error);

}  // namespace board
