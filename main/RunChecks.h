// The checks a run's arguments pass before anything is opened or written, and the one-line
// reports of an argument or output that could not be used.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "main/InputScript.h"
#include "main/Options.h"

namespace frostclimb {

/// What a run is given once its arguments are checked.
struct RunPlan {
    InputScript script;  ///< --input, or empty
    /// --screen, or the screen a record was made on.
    int screenWidth = 0;
    int screenHeight = 0;
    /// The ranked plays' tickets: --ticket, or those the record that replays kept.
    std::vector<RecordTicket> tickets;
    /// The content server: --server, or the one the record was made with; empty: the built-in.
    std::string server;
};

/// Checks every argument the parser could not (files and folders, a record against --seed,
/// --screen and --ticket) before anything is opened or written, so that a bad one costs no run.
/// On the first that fails prints its line (Refused) and returns nothing. Makes the --data-dir
/// folder when it is missing.
std::optional<RunPlan> CheckRun(const Options& options);

/// "frostclimb: OPTION 'VALUE': PROBLEM" on stderr; returns 2, the status of an argument that
/// cannot be used.
int Refused(const std::string& option, const std::string& value, const std::string& problem);
/// The same line for an output the run could not write; returns 1.
int Failed(const std::string& option, const std::string& value, const std::string& problem);
/// The system's reason for a failure, as " (reason)", or "" when it gave none.
std::string Reason(int error);

}  // namespace frostclimb
