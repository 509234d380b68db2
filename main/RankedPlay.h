// The run's ranked play: the first play of a run that holds a board's ticket is generated from
// the ticket's seed and reported with the run's record.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "main/InputScript.h"
#include "platform/sdk/BoardLeaderboard.h"

namespace frostclimb {

/// Which ticket a run plays: one given to it (--ticket, or a record's ticket line) or, on a
/// board and not replaying, the board's held ticket when the first play starts. Only the first
/// play of a run can be ranked: a record replays from the start of the run, so a later play's
/// record would hold the plays before it.
class RankedPlay final {
public:
    /// `given`: the run's ticket (the header form takes `runSeed`). `board` may be null;
    /// `useBoardTickets` is false when replaying.
    RankedPlay(std::optional<RecordTicket> given, long runSeed,
               std::shared_ptr<fc::BoardLeaderboard> board, bool useBoardTickets);

    /// The record's header of a ranked play: everything before its events.
    void SetHeader(int screenWidth, int screenHeight) {
        m_screenWidth = screenWidth;
        m_screenHeight = screenHeight;
    }
    /// The record's lines after the header so far, as the run writes them.
    void SetRecordLines(std::function<std::string()> lines) { m_lines = std::move(lines); }

    /// The play scene became active in `frame`. The first time, with a ticket held: seeds the
    /// generator with its seed, traces `seed` (value, ticket true) and returns the ticket; one
    /// taken from the board during the run is returned with its frame and seed, for the record
    /// to keep. Asks the board for a ticket ahead (for the next run) whenever none is held.
    std::optional<RecordTicket> OnPlayScene(long frame);

    /// The record the server replays: the header with the ticket's seed and its line, then the
    /// run's lines without the ticket line of the run's own record.
    std::string RankedRecord(const RecordTicket& ticket) const;

private:
    std::optional<RecordTicket> m_given;
    long m_runSeed;
    std::shared_ptr<fc::BoardLeaderboard> m_board;
    bool m_useBoardTickets;
    bool m_firstDone = false;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    std::function<std::string()> m_lines;
};

}  // namespace frostclimb
