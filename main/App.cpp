/*
 * Takes a run through open, frames and close, and turns what happens into the exit status. Open
 * goes from checked arguments to seed, outputs, settings and finally the loop, because later
 * stages are built from earlier ones. Close ends the loop first and the output files last. RunApp
 * drives these same steps in a blocking loop.
 */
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
int OpenOutputs(const Options& options, const RunPlan& plan, std::int64_t seed,
                InputRecorder& recorder) {
    if (!options.traceFile.empty() && !fc::Trace::Open(options.traceFile))
        return Refused("--trace", options.traceFile,
                       std::string("cannot be written (") + std::strerror(errno) + ")");
    // First, so that any trace says how to repeat its run.
    fc::Trace::Emit("seed", {{"value", seed}});
    // Without a record file the recorder stays unopened, which CloseOutputs detects through
    // IsOpen.
    if (options.recordFile.empty()) return 0;
    if (!recorder.Open(options.recordFile))
        return Refused("--record", options.recordFile,
                       std::string("cannot be written (") + std::strerror(errno) + ")");
    recorder.Header(seed, plan.screenWidth, plan.screenHeight, ContentServerAddress(plan.server));
    // A first ticket with a frame below 0 comes before frame 0, so it is written here, straight
    // after the header.
    if (!plan.tickets.empty() && plan.tickets.front().frame < 0)
        recorder.Ticket(plan.tickets.front());
    return 0;
}

// Ends the record and the trace; an output not written completely makes the status 1.
int CloseOutputs(const Options& options, InputRecorder& recorder, int exitCode) {
    std::string error;
    if (recorder.IsOpen() && !recorder.Close(error))
        exitCode = Failed("--record", options.recordFile, "not written completely (" + error + ")");
    // Runs even when the record has just failed, so both outputs get closed and both failures are
    // reported.
    if (!fc::Trace::Close(&error))
        exitCode = Failed("--trace", options.traceFile, "not written completely (" + error + ")");
    return exitCode;
}

}  // namespace

int RunApp(const Options& options) {
    AppRun run;
    if (const int refused = run.Open(options)) return refused;
    while (run.Frame()) {
    }
    return run.Close();
}

// Defined here because the header only forward-declares the member types, and unique_ptr needs
// them complete to delete them.
AppRun::AppRun() = default;

AppRun::~AppRun() {
    // The loop before the settings it was made after.
    m_loop.reset();
    m_settings.reset();
}

int AppRun::Open(const Options& given) {
    // The run works on its own copy, so the caller's Options need not outlive this call.
    m_options = std::make_unique<Options>(given);
    Options& options = *m_options;
    if (!options.watch.empty()) {
        std::optional<WatchedRun> watched = WatchedRun::Prepare(options);
        if (!watched) return 2;
        m_watched = std::make_unique<WatchedRun>(std::move(*watched));
    }
    std::optional<RunPlan> checked = CheckRun(options);
    if (!checked) return 2;
    m_plan = std::make_unique<RunPlan>(std::move(*checked));
    const RunPlan* plan = m_plan.get();
    // The command line wins over the script, and a seed is drawn only when neither gives one:
    // option 7 with script seed 9 runs with 7. The same number goes to the generator, the trace
    // and the record.
    const std::int64_t seed = options.seed        ? *options.seed
                              : plan->script.seed ? *plan->script.seed
                                                  : DrawSeed();
    fc::Random::Seed(static_cast<uint64_t>(seed));
    m_recorder = std::make_unique<InputRecorder>();
    if (const int refused = OpenOutputs(options, *plan, seed, *m_recorder)) return refused;
    m_settings = std::make_unique<HostSettings>(options, *plan, *m_recorder);
    m_loop = std::make_unique<HostLoop>(options, *plan, seed, *m_recorder, m_settings->Board());
    if (!m_loop->Open()) {
        m_loop.reset();
        m_settings.reset();
        return 1;
    }
    return 0;
}

// Without a loop, as after a failed Open or after Close, this gives false.
bool AppRun::Frame() { return m_loop && m_loop->Step(); }

// Call it only after Open has returned 0, since it dereferences the options and the recorder made
// there.
int AppRun::Close() {
    int exitCode = m_loop ? m_loop->End() : 1;
    m_loop.reset();
    // Loop and settings were both handed the recorder, so they go before CloseOutputs closes it.
    m_settings.reset();
    return CloseOutputs(*m_options, *m_recorder, exitCode);
}

}  // namespace frostclimb
