#include "main/App.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "main/HostLoop.h"
#include "main/HostSettings.h"
#include "main/InputRecorder.h"
#include "main/Options.h"
#include "main/RunChecks.h"
#include "main/Watch.h"
#include "platform/core/Random.h"
#include "platform/core/Trace.h"

namespace frostclimb {
namespace {

// The trace and the record, opened once every argument has passed. Returns 0, or 2 (reported)
// when one cannot be opened.
int OpenOutputs(const Options& options, const RunPlan& plan, long seed, InputRecorder& recorder) {
    if (!options.traceFile.empty() && !fc::Trace::Open(options.traceFile))
        return Refused("--trace", options.traceFile,
                       std::string("cannot be written (") + std::strerror(errno) + ")");
    // First, so that any trace says how to repeat its run.
    fc::Trace::Emit("seed", {{"value", seed}});
    if (options.recordFile.empty()) return 0;
    if (!recorder.Open(options.recordFile))
        return Refused("--record", options.recordFile,
                       std::string("cannot be written (") + std::strerror(errno) + ")");
    recorder.Header(seed, plan.screenWidth, plan.screenHeight, ContentServerAddress(plan.server));
    if (!plan.tickets.empty() && plan.tickets.front().frame < 0)
        recorder.Ticket(plan.tickets.front());
    return 0;
}

// Ends the record and the trace; an output not written completely makes the status 1.
int CloseOutputs(const Options& options, InputRecorder& recorder, int exitCode) {
    std::string error;
    if (recorder.IsOpen() && !recorder.Close(error))
        exitCode = Failed("--record", options.recordFile, "not written completely (" + error + ")");
    if (!fc::Trace::Close(&error))
        exitCode = Failed("--trace", options.traceFile, "not written completely (" + error + ")");
    return exitCode;
}

}  // namespace

int RunApp(const Options& given) {
    Options options = given;
    const std::optional<WatchedRun> watched =
        options.watch.empty() ? std::nullopt : WatchedRun::Prepare(options);
    if (!options.watch.empty() && !watched) return 2;
    const std::optional<RunPlan> plan = CheckRun(options);
    if (!plan) return 2;
    const long seed = options.seed        ? *options.seed
                      : plan->script.seed ? *plan->script.seed
                                          : DrawSeed();
    fc::Random::Seed(static_cast<uint64_t>(seed));
    InputRecorder recorder;
    if (const int refused = OpenOutputs(options, *plan, seed, recorder)) return refused;
    int exitCode = 0;
    {
        const HostSettings settings(options, *plan, recorder);
        HostLoop loop(options, *plan, seed, recorder, settings.Board());
        if (!loop.Open()) return 1;
        exitCode = loop.Run();
    }
    return CloseOutputs(options, recorder, exitCode);
}

}  // namespace frostclimb
