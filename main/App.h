// A run of the game: its arguments checked, its outputs opened, the host loop, the report.
#pragma once

namespace frostclimb {

struct Options;

/// Runs the game. Exit status: 0; 2 when an argument cannot be used (an --input file that
/// does not read, an output that cannot be opened, a data folder that cannot be made); 1 when
/// the run could not do its work (no display, an output file not written completely).
int RunApp(const Options& options);

}  // namespace frostclimb
