// Where the game-services stand-in keeps its boards: one small interface, a local store first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace fc {

/// A set of leaderboards, each keeping one best score per player. GameServices holds one
/// (the local SQLite store unless told otherwise, GameServices::SetLeaderboard), so a board
/// shared by many players can take its place without the game noticing. Calls come from the
/// frame loop; an implementation that talks to a server answers from what it has and
/// refreshes behind.
class Leaderboard {
public:
    enum class Span { Daily, Weekly, AllTime };

    /// One player's row of a board.
    struct Score {
        int64_t rank = 0;  ///< 1 for the best; equal scores share a rank
        std::string player;  ///< the player's id
        std::string name;    ///< what the board shows for the player
        int64_t value = 0;
        std::string date;  ///< when the best was set, UTC, "YYYY-MM-DDTHH:MM:SSZ"
    };

    virtual ~Leaderboard() = default;

    /// Offers `score` as `player`'s (named `name`) on `board`: kept only when it beats the
    /// player's best there. False when the board cannot be written (a lower score that is
    /// rightly not kept is not a failure).
    virtual bool Submit(const std::string& board, const std::string& player,
                        const std::string& name, int64_t score) = 0;
    /// Up to `rows` best rows of `board` set within `span`, best first (ties: earlier first).
    /// nullopt when the board cannot be read; an empty list when nobody scored.
    virtual std::optional<std::vector<Score>> Top(const std::string& board, Span span,
                                                  int rows) = 0;
    /// `player`'s row of `board` within `span`, with its rank; nullopt when none or unreadable.
    virtual std::optional<Score> Standing(const std::string& board, const std::string& player,
                                          Span span) = 0;
    /// Players with a row of `board` within `span`; 0 when unreadable.
    virtual int64_t Count(const std::string& board, Span span) = 0;
    /// The boards that hold rows, the one raised last first; nullopt when unreadable.
    virtual std::optional<std::vector<std::string>> Boards() = 0;
};

}  // namespace fc
