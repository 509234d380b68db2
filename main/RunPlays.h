// The plays of a run: each begins with the play scene. Every play gets its seed here, and a
// ranked play its ticket and the proof it is reported with.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/InputScript.h"
#include "platform/sdk/BoardLeaderboard.h"

namespace frostclimb {

/// Seeds the engine's shared generator as each play scene becomes active, before its first line
/// is made: a ranked play from its ticket, any other from the run's seed and the play's number
/// (the first play has the run's seed), so that one seed makes one level whatever the screens
/// around it drew, and `--seed N` repeats a whole run. A play is ranked when it begins holding a
/// ticket: the next of those the run was given (--ticket, a record's ticket lines) whose frame has
/// come, or, on a board and not replaying, the board's held ticket. It is reported with the
/// proof of that play alone (PlayProof). Asks the board for the next ticket whenever none is held.
class RunPlays final {
public:
    /// `given`: the run's tickets in play order (a header one takes `runSeed`). `board` may be
    /// null; `useBoardTickets` is false when replaying.
    RunPlays(std::vector<RecordTicket> given, std::int64_t runSeed,
             std::shared_ptr<fc::BoardLeaderboard> board, bool useBoardTickets);

    /// The screen the proofs name.
    void SetScreen(int width, int height) {
        m_screenWidth = width;
        m_screenHeight = height;
    }
    /// The run's record lines so far, as the recorder keeps them.
    void SetRecordLines(std::function<std::string()> lines) { m_lines = std::move(lines); }

    /// The play scene became active in `frame`: seeds the generator, traces `play` (number,
    /// seed, ranked) and, for a ranked play, `seed` (value, ticket true). Returns a ticket taken
    /// from the board or given with a frame, for the record's framed ticket line.
    std::optional<RecordTicket> OnPlayScene(long frame);
    /// Whether the current play has yet to be started.
    bool AwaitsStart() const { return m_play > 0 && m_startFrame < 0; }
    /// The current play was started (it left the home screen) in `frame`.
    void OnPlayStarted(long frame) { m_startFrame = frame; }

    /// The seed of play `number` (from 1) of a run seeded `runSeed` that holds no ticket.
    static std::int64_t PlaySeed(std::int64_t runSeed, int number);

private:
    std::string Proof(const RecordTicket& ticket) const;

    std::vector<RecordTicket> m_given;
    size_t m_nextGiven = 0;
    std::int64_t m_runSeed;
    std::shared_ptr<fc::BoardLeaderboard> m_board;
    bool m_useBoardTickets;
    int m_play = 0;  // plays begun
    long m_playFrame = -1;
    long m_startFrame = -1;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    std::function<std::string()> m_lines;
};

}  // namespace frostclimb
