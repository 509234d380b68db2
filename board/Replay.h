// A submitted record: what the board reads from it before a replay, and the replay itself, run
// by the game headless in a process of its own.
#pragma once

#include <optional>
#include <string>

#include "main/InputScript.h"

namespace board {

/// What a record may hold: the game's bounds of a real play, and its size.
struct RecordLimits : frostclimb::RecordBounds {
    size_t maxBytes = 1u << 20;
};

/// The lines the board checks before it spends a replay on a record.
struct RecordHeader {
    int version = 0;
    long long seed = 0;
    std::string ticket;
    long lastFrame = 0;    ///< the highest frame any line names, or a touch is lifted in
    long lastInput = 0;    ///< the last frame with an input in it: a tap, a key, a touch's lift
    bool onePlay = false;  ///< a proof of one play: its frames count from the play scene's
    double seconds = 0;    ///< the time the play takes through lastFrame, its steps added up
};

/// Reads the header lines (`version`, `seed`, `ticket`, `server URL` and `play`, each at most
/// once; the first three required) and every other line's frame; a record of a version this
/// build reads is then read whole by the game's own parser and held to the limits
/// (frostclimb::ParseRecord). On a record that is unparsable or over the limits returns
/// nothing and sets `error`, naming the line.
std::optional<RecordHeader> ReadRecordHeader(const std::string& record, const RecordLimits& limits,
                                             std::string& error);

/// The record as the game replays it: the ticket line left out (the board checked it).
std::string WithoutTicketLine(const std::string& record);

struct ReplaySettings {
    std::string game;        ///< the frostclimb executable that replays this version's records
    long long seed = 0;      ///< the ticket's seed: the game refuses a record of another
    long maxFrames = 0;      ///< --frames for the run
    /// Processor time the run may take, its start included: what the replay may cost. Counted
    /// by the kernel, so that a busy machine slows a replay without refusing it.
    int cpuSeconds = 60;
    int timeoutSeconds = 60; ///< wall time after which a stalled run is killed
};

struct ReplayResult {
    bool finished = false;  ///< the run reached a game over within its caps
    long long score = 0;    ///< the play's score at its game over
    std::string error;      ///< why not finished
    long frames = 0;        ///< the frames the run went through, as its status line says
    double cpuSeconds = 0;  ///< processor time the game took (user and system), its start included
};

/// Runs `game --headless --input RECORD --offline` on a temporary data folder, stopping at the
/// first game over: the record's downloads answer from its own lines (its `server` names the
/// addresses they answer) and nothing else is read from the network or a file. The folder is
/// removed afterwards. Never throws.
ReplayResult Replay(const std::string& record, const ReplaySettings& settings);

}  // namespace board
