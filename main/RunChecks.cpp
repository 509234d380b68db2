/*
 * Gathers a run's settings into one plan through a chain of checks, the first failure ending the
 * chain. The script is read first because the later steps compare the command line with what it
 * recorded and let the record fill in what was not given. Each check prints its own line through
 * Refused and returns false, so the caller only has to see that there is no plan. Making the data
 * folder is the one step that changes the disk.
 */
#include "main/RunChecks.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/storage/Files.h"

namespace frostclimb {
namespace {

void Report(const std::string& option, const std::string& value, const std::string& problem) {
    std::fprintf(stderr, "frostclimb: %s '%s': %s\n", option.c_str(), value.c_str(),
                 problem.c_str());
}

// Why an --input file does not read.
std::string InputProblem(const std::string& path) {
    // Asked only after the read has failed, so this just sorts out the cause. The error_code
    // overloads keep a failing lookup from throwing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "no such file";
    if (std::filesystem::is_directory(path, ec)) return "a folder, not a file";
    return "cannot be read";
}

// What keeps an output file from being written at `path`, or "": checked before the run, so
// that a mistyped folder shows at once and not after the play.
std::string OutputProblem(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) return "a folder, not a file";
    // A bare name such as "run.txt" has an empty parent and means the current folder, so it
    // passes. For "out/run.txt" the folder "out" must already exist.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return "no folder " + parent.string();
    return "";
}

bool ReadScript(const Options& options, InputScript& script) {
    if (options.inputFile.empty()) return true;
    // With no text there is nothing to parse and `error` stays empty, which is why the report
    // below asks InputProblem for the reason instead.
    std::optional<std::string> text = fc::ReadFile(options.inputFile);
    std::string error;
    auto parsed = text ? ParseInputScript(*text, error) : std::nullopt;
    // A record replays a real play: past what one can hold it is refused, as the board does.
    if (parsed && parsed->version) {
        // The first parse only shows that the text is a record, by its version. It is then parsed
        // again within bounds, and that second result replaces the first, failure included.
        RecordBounds bounds;
        bounds.screen = {options.screenWidth, options.screenHeight};
        parsed = ParseRecord(*text, bounds, error);
    }
    if (!parsed) {
        Refused("--input", options.inputFile, text ? error : InputProblem(options.inputFile));
        return false;
    }
    script = std::move(*parsed);
    return true;
}

// A record replays only on the seed and screen it was made with.
bool MatchRecord(const Options& options, RunPlan& plan) {
    const InputScript& script = plan.script;
    // Only two seeds that differ clash. If either side has none the check passes, and a recorded
    // seed stays in the script for the run.
    if (script.seed && options.seed && *script.seed != *options.seed) {
        Refused("--input", options.inputFile,
                "recorded with seed " + std::to_string(*script.seed) + ", not --seed " +
                    std::to_string(*options.seed));
        return false;
    }
    plan.screenWidth = options.screenWidth;
    plan.screenHeight = options.screenHeight;
    if (!script.screen) return true;
    // Only a --screen that was really given can clash. A default size gives way to the record's:
    // without the option, a 540x960 record simply sets the plan to 540 and 960.
    if (options.screenGiven &&
        *script.screen != std::make_pair(plan.screenWidth, plan.screenHeight)) {
        Refused("--input", options.inputFile,
                "recorded with screen " + std::to_string(script.screen->first) + "x" +
                    std::to_string(script.screen->second) + ", not --screen " +
                    std::to_string(plan.screenWidth) + "x" + std::to_string(plan.screenHeight));
        return false;
    }
    std::tie(plan.screenWidth, plan.screenHeight) = *script.screen;
    return true;
}

// A record's downloads answer the addresses of the content server it was made with.
bool MatchServer(const Options& options, RunPlan& plan) {
    plan.server = options.server;
    if (!plan.script.server) return true;
    // An empty option means no --server was given, so the record's server is taken without
    // complaint.
    if (!options.server.empty() && options.server != *plan.script.server) {
        Refused("--input", options.inputFile,
                "recorded with server " + *plan.script.server + ", not --server " + options.server);
        return false;
    }
    plan.server = *plan.script.server;
    return true;
}

bool MakeDataDir(const std::string& dir) {
    if (dir.empty()) return true;
    std::error_code ec;
    // A missing path passes this test and is made below. Only something that exists and is not a
    // folder stops here.
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec)) {
        Refused("--data-dir", dir, "not a folder");
        return false;
    }
    if (!fc::CreateDirectory(dir)) {
        Refused("--data-dir", dir, std::string("cannot be made (") + std::strerror(errno) + ")");
        return false;
    }
    return true;
}

bool CheckOutputs(const Options& options) {
    // The first entry fixes the list's element type, which lets the other two be bare braces. An
    // empty path is an option not given and is skipped.
    for (const auto& [option, path] : {std::pair{"--trace", options.traceFile},
                                       {"--record", options.recordFile},
                                       {"--dump-ui", options.dumpUiFile}})
        if (!path.empty())
            if (const std::string problem = OutputProblem(path); !problem.empty()) {
                Refused(option, path, problem);
                return false;
            }
    for (const auto& [frame, path] : options.screenshots)
        if (const std::string problem = OutputProblem(path); !problem.empty()) {
            Refused("--screenshot", std::to_string(frame) + ":" + path, problem);
            return false;
        }
    return true;
}

// The ranked plays' tickets: given, or kept by the record that replays.
bool TakeTicket(const Options& options, RunPlan& plan) {
    plan.tickets = plan.script.tickets;
    if (options.ticket.empty()) return true;
    const RecordTicket* first = plan.tickets.empty() ? nullptr : &plan.tickets.front();
    // Only the record's first ticket is compared. Later ones belong to later plays and stay as
    // recorded.
    if (first && first->id != options.ticket) {
        Refused("--ticket", options.ticket, "the record was made with ticket " + first->id);
        return false;
    }
    // The ticket added below carries no seed of its own and RunPlays gives it the run's, so that
    // seed must be named by the option or the script.
    if (!options.seed && !plan.script.seed) {
        Refused("--ticket", options.ticket, "needs --seed, the ticket's seed");
        return false;
    }
    // Frame -1 marks a ticket held from the start: it is due at the first play scene and gets no
    // framed line in the record. When the record already has this ticket nothing is added, or it
    // would be used for two plays.
    if (!first)
        plan.tickets.insert(plan.tickets.begin(), RecordTicket{-1, options.ticket, std::nullopt});
    return true;
}

// A window's drawn frames are the display's own.
bool CheckDisplayStep(const Options& options) {
    if (!options.displayStep || options.headless) return true;
    Refused("--display-step", std::to_string(options.displayStep->first), "needs --headless");
    return false;
}

}  // namespace

std::optional<RunPlan> CheckRun(const Options& options) {
    RunPlan plan;
    // Evaluated left to right. ReadScript must come before the three steps that look at
    // plan.script, and MakeDataDir before CheckOutputs, so that an output placed in a new data
    // folder finds it there.
    if (!CheckDisplayStep(options) || !ReadScript(options, plan.script) ||
        !MatchRecord(options, plan) || !MatchServer(options, plan) ||
        !MakeDataDir(options.dataDir) || !CheckOutputs(options) || !TakeTicket(options, plan))
        return std::nullopt;
    return plan;
}

int Refused(const std::string& option, const std::string& value, const std::string& problem) {
    Report(option, value, problem);
    return 2;
}

int Failed(const std::string& option, const std::string& value, const std::string& problem) {
    Report(option, value, problem);
    return 1;
}

// The leading space lets the result be appended straight to a message, and error 0 appends
// nothing.
std::string Reason(int error) {
    return error ? std::string(" (") + std::strerror(error) + ")" : std::string();
}

}  // namespace frostclimb
