// The proof of one play: what the board replays to check a ranked play's score.
#pragma once

#include <cstdint>
#include <string>

namespace frostclimb {

/// What a proof says of its play before its events.
struct PlayProofHeader {
    std::int64_t seed = 0;  ///< the play's seed: its ticket's
    int screenWidth = 0;
    int screenHeight = 0;
    std::string ticket;  ///< one word (IsTicketWord)
};

/// The proof of the play whose scene became active in `playFrame` and that was started (the
/// START control, or the key that presses it) in `startFrame`, from the run's record `record`
/// (InputScript lines, as the recorder keeps them). Frames count from `playFrame`. It holds
/// only what the play depends on: the seed and screen, the time steps from the scene's first
/// frame, `press START` in its frame, and every touch and key after it. What the home screen
/// was shown (a banner, the more-games list, a dialog) and the downloads are left out, so the
/// play replays alone on any machine, offline. Empty when `record` does not read.
std::string PlayProof(const PlayProofHeader& header, const std::string& record, long playFrame,
                      long startFrame);

}  // namespace frostclimb
