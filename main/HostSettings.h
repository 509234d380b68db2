// The process-wide settings a run makes before its first frame, and their undoing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fc {
class BoardLeaderboard;
}

namespace frostclimb {

class InputRecorder;
struct Options;
struct RunPlan;

/// Makes the settings of one list (HostSettings.cpp) in its order when made, and undoes those
/// that are undone in the reverse order when destroyed; the rest hold for the process. Made
/// once the outputs are open and before the engine; destroyed after the engine. Frame loop
/// only, one at a time.
class HostSettings final {
public:
    /// `recorder` must outlive the settings: the download hook writes to it.
    HostSettings(const Options& options, const RunPlan& plan, InputRecorder& recorder);
    ~HostSettings();
    HostSettings(const HostSettings&) = delete;
    HostSettings& operator=(const HostSettings&) = delete;

    /// The --board leaderboard the game services route to; null without one.
    const std::shared_ptr<fc::BoardLeaderboard>& Board() const { return m_board; }
    /// SIGTERM, SIGINT or SIGHUP came since the settings were made: the run ends as closing the
    /// window does, and the board's wait at exit ends at once.
    static bool TerminateAsked();

private:
    std::vector<std::function<void()>> m_undo;  // in the order made
    std::shared_ptr<fc::BoardLeaderboard> m_board;
};

/// The content server a run talks to for `server` (--server or a record's; empty: the
/// built-in), with its final "/".
std::string ContentServerAddress(const std::string& server);

}  // namespace frostclimb
