// The host loop: the engine's frames, fed with the display's, the script's and the bot's input.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "main/FrameStepper.h"
#include "main/PictureWarmup.h"
#include "main/RunPlays.h"
#include "main/ScriptPlayer.h"
#include "platform/core/Engine.h"

namespace fc {
class BoardLeaderboard;
class Display;
}  // namespace fc

class AutoplayBot;

namespace frostclimb {

class InputRecorder;
struct Options;
struct RunPlan;

/// One run's frames: Open, then Run. Each drawn frame lasts real time (a window's clock; headless,
/// 1/60 s, --display-step's, or a record's `dt` line) and runs the logic frames that time asks
/// for (FrameStepper), then draws once (headless, only the frames a screenshot wants). Each
/// logic frame, in this order: the engine's clocks advance by 1/60 s, the display's events, the
/// script's, the bot's; the recorder sees the frame's input before the interface uses it; then
/// the engine's frame, downloads and SDK answers. A drawn frame that runs no logic frame reads no
/// events: a touch goes to the first logic frame after it. Made after the HostSettings,
/// destroyed before them; everything passed in must outlive it.
class HostLoop final {
public:
    HostLoop(const Options& options, const RunPlan& plan, std::int64_t seed,
             InputRecorder& recorder, std::shared_ptr<fc::BoardLeaderboard> board);
    ~HostLoop();
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    /// Opens the display and loads the start scene; false, its line on stderr, when no display
    /// opens.
    bool Open();
    /// Runs frames until the run ends (--frames, --until-gameover, a quit), then ends it: the
    /// board's requests, the record's last touches, the quit hooks, --dump-ui and --status.
    /// Returns 0, or 1 when an output could not be written (each reported on stderr).
    int Run();
    /// Run a frame at a time, for a host whose frames come from outside (the browser's): one
    /// drawn frame, or false once the run is over, when End ends it as Run does.
    bool Step();
    int End();

private:
    /// Notes when the current play leaves its home screen (a proof starts from there).
    void WatchPlayStart();
    /// Whether the run ends before the next logic frame; says why in the status line's "exit".
    bool Stops();
    void RunDrawnFrame();
    void RunLogicFrame();
    /// The real seconds of the drawn frame that begins with logic frame `next` to run.
    double DrawnFrameLength(long next);
    /// Headless --realtime: waits until the drawn frame of `real` seconds is over.
    void PaceHeadless(double real);
    void ReadInput(long next);
    /// After a logic frame: the screenshots due at it; whether the game was drawn for them.
    bool TakeScreenshots();
    /// After the last frame; returns the exit status.
    int Finish();
    void WriteEndOutputs(const nlohmann::json& status);

    const Options& m_options;
    const std::int64_t m_seed;
    InputRecorder& m_recorder;
    std::shared_ptr<fc::BoardLeaderboard> m_board;
    RunPlays m_plays;
    ScriptPlayer m_player;
    fc::Engine m_engine;  // after m_plays and m_player, which its scenes reach
    std::unique_ptr<fc::Display> m_display;
    std::unique_ptr<AutoplayBot> m_bot;
    int m_resolutionRequests = 0;
    long m_frame = 0;  // logic frames run
    FrameStepper m_stepper;
    std::optional<DrawnFrameLengths> m_lengths;  // --display-step
    std::optional<PictureWarmup> m_warmup;       // a window's pictures, decoded ahead
    long m_stopAt = -1;
    std::string m_exitReason = "quit";
    std::chrono::steady_clock::time_point m_last;
    std::chrono::steady_clock::time_point m_due;  // headless --realtime: the drawn frame's end
    std::vector<float> m_frameMs;  // a windowed run's drawn frame lengths, for the status line
    int m_exitCode = 0;
};

}  // namespace frostclimb
