// The leaderboard kept in the game's own data file.
#pragma once

#include <string>

#include "platform/sdk/Leaderboard.h"

namespace fc {

/// The default: table `leaderboard(board, player, name, score, at)` with one row per board and
/// player, in the SQLite file at `databasePath` (the key-value store's, through connections of
/// its own, opened per call). Opening migrates the older one-row-per-report table `scores`
/// once, in a transaction: each board's best row becomes the local player's (`scores` itself
/// stays as it was, readable). Scores that cannot be written are retried by a thread; those
/// still unwritten at exit go to a journal beside the file (`<file>.pending-scores`), written
/// by the next one opened on it.
class LocalLeaderboard final : public Leaderboard {
public:
    LocalLeaderboard(std::string databasePath, std::string localPlayer,
                     std::string localPlayerName);

    /// The journal beside the board's file `databasePath`.
    static std::string JournalPath(const std::string& databasePath);

    bool Submit(const std::string& board, const std::string& player, const std::string& name,
                int64_t score) override;
    std::optional<std::vector<Score>> Top(const std::string& board, Span span, int rows) override;
    std::optional<Score> Standing(const std::string& board, const std::string& player,
                                  Span span) override;
    int64_t Count(const std::string& board, Span span) override;
    std::optional<std::vector<std::string>> Boards() override;

private:
    // Writes what an earlier run kept in the journal beside the file.
    void ApplyJournal();

    std::string m_path;
    std::string m_localPlayer;
    std::string m_localPlayerName;
};

}  // namespace fc
