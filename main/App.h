// Options of the command line and the host loop that runs the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace frostclimb {

struct Options {
    bool headless = false;
    bool realtime = false;
    long frames = -1;          ///< stop after this many frames; -1: no limit
    int untilGameOver = 0;     ///< stop after this many game overs; 0: off
    /// --seed; without it each launch draws its own (DrawSeed).
    std::optional<long> seed;
    std::string dataDir;
    int screenWidth = 640;
    int screenHeight = 1136;
    bool screenGiven = false;  ///< --screen was on the command line
    std::string language;
    std::string server;
    bool signedOut = false;
    bool noAds = false;
    std::string inputFile;
    std::string recordFile;
    bool autoplay = false;
    bool autoplayHuman = false;  ///< --autoplay human: the bot errs as a person does
    std::string traceFile;
    std::vector<std::pair<long, std::string>> screenshots;
    std::string dumpUiFile;
    bool status = false;
    std::string board;   ///< --board: the leaderboard server's base address
    std::string ticket;  ///< --ticket: the ranked play's ticket, its seed --seed
};

/// One line of --help: the option, its argument's placeholder, a valid example argument (for
/// tests; empty for flags and for options whose argument must name an existing file), what
/// it does and what holds without it.
struct OptionHelp {
    std::string name;
    std::string argument;
    std::string example;
    std::string text;
    std::string byDefault;
};
const std::vector<OptionHelp>& OptionHelps();
/// The usage lines and every option with its default, as --help prints them.
std::string HelpText();

/// Parses argv; prints the problem and returns nothing on a bad option.
std::optional<Options> ParseOptions(int argc, char** argv);
/// A fresh seed for a launch without --seed: from std::random_device, else the clock; in
/// 1..2^53-1, so that --seed takes it back and any JSON reader holds it exactly.
long DrawSeed();
int RunApp(const Options& options);

}  // namespace frostclimb
