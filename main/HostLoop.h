// The host loop: the engine's frames, fed with the display's, the script's and the bot's input.
#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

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

/// One run's frames: Open, then Run. Each frame, in this order: the time step (the clock's,
/// or the record's), the display's events, the script's, the bot's; the recorder sees the
/// frame's input before the interface uses it; then the engine's frame, downloads and SDK
/// answers, and the drawing (headless, only of the frames a screenshot wants). Made after the
/// HostSettings, destroyed before them; everything passed in must outlive it.
class HostLoop final {
public:
    HostLoop(const Options& options, const RunPlan& plan, long seed, InputRecorder& recorder,
             std::shared_ptr<fc::BoardLeaderboard> board);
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

private:
    /// Notes when the current play leaves its home screen (a proof starts from there).
    void WatchPlayStart();
    /// Whether the run ends before the next frame; says why in the status line's "exit".
    bool Stops();
    void RunFrame();
    float TimeStep(long next);
    void ReadInput(long next);
    void DrawFrame();
    /// After the last frame; returns the exit status.
    int Finish();
    void WriteEndOutputs(const nlohmann::json& status);

    const Options& m_options;
    const long m_seed;
    InputRecorder& m_recorder;
    std::shared_ptr<fc::BoardLeaderboard> m_board;
    RunPlays m_plays;
    ScriptPlayer m_player;
    fc::Engine m_engine;  // after m_plays and m_player, which its scenes reach
    std::unique_ptr<fc::Display> m_display;
    std::unique_ptr<AutoplayBot> m_bot;
    int m_resolutionRequests = 0;
    long m_frame = 0;  // frames run
    long m_stopAt = -1;
    std::string m_exitReason = "quit";
    std::chrono::steady_clock::time_point m_last;
    std::vector<float> m_frameMs;  // a windowed run's frame lengths, for the status line
    int m_exitCode = 0;
};

}  // namespace frostclimb
