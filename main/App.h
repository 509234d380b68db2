// A run of the game: its arguments checked, its outputs opened, the host loop, the report.
#pragma once

#include <memory>

namespace frostclimb {

struct Options;
class HostLoop;
class HostSettings;
class InputRecorder;
struct RunPlan;
class WatchedRun;

/// Runs the game. Exit status: 0; 2 when an argument cannot be used (an --input file that
/// does not read, an output that cannot be opened, a data folder that cannot be made); 1 when
/// the run could not do its work (no display, an output file not written completely).
int RunApp(const Options& options);

/// RunApp a frame at a time, for a host whose frames come from outside (the browser's):
/// Open, then Frame until it returns false, then Close, which gives the exit status.
class AppRun final {
public:
    AppRun();
    ~AppRun();
    AppRun(const AppRun&) = delete;
    AppRun& operator=(const AppRun&) = delete;

    /// 0 when the run has begun, else the exit status of a run that cannot begin.
    int Open(const Options& options);
    /// One drawn frame; false once the run is over.
    bool Frame();
    int Close();

private:
    std::unique_ptr<Options> m_options;
    std::unique_ptr<WatchedRun> m_watched;  // its scratch folder lasts as long as the run
    std::unique_ptr<RunPlan> m_plan;
    std::unique_ptr<InputRecorder> m_recorder;
    std::unique_ptr<HostSettings> m_settings;
    std::unique_ptr<HostLoop> m_loop;
};

}  // namespace frostclimb
