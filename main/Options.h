// The command line: every option once in a table that both --help and the parser read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace frostclimb {

struct Options {
    bool headless = false;
    bool realtime = false;
    /// --display-step: a headless run's drawn frames last this long in real time, from the
    /// first to the second (equal for one length); seconds. Unset: 1/60 s, one logic frame each.
    std::optional<std::pair<double, double>> displayStep;
    long frames = -1;       ///< stop after this many frames; -1: no limit
    int untilGameOver = 0;  ///< stop after this many game overs; 0: off
    /// --seed; without it each launch draws its own (DrawSeed).
    std::optional<std::int64_t> seed;
    std::string dataDir;
    int screenWidth = 640;
    int screenHeight = 1136;
    bool screenGiven = false;  ///< --screen was on the command line
    std::string language;
    std::string server;
    bool signedOut = false;
    bool noAds = false;
    bool offline = false;  ///< --offline: downloads only from the --input file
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
    std::string watch;   ///< --watch: the address of a board entry's proof
    /// Not an option: the host's own frames pace the window (the browser's animation frames),
    /// so the display never waits for one.
    bool pacedByHost = false;
};

/// One option of the command line, as --help lists it and the parser reads it: the option,
/// its argument's placeholder ("" for a flag, "[K]" for an argument that may be left out), a
/// valid example argument (for tests; empty for flags and for options whose argument must name
/// an existing file), what it does, what holds without it, and how it sets the options.
struct OptionHelp {
    /// Sets `options` from the argument (nullopt for a flag or a left-out optional argument);
    /// returns what is wrong with the argument, or "" when it is taken.
    using Apply = std::string (*)(Options& options, const std::optional<std::string>& value);

    std::string name;
    std::string argument;
    std::string example;
    std::string text;
    std::string byDefault;
    Apply apply = nullptr;
    bool repeatable = false;  ///< may be given more than once (--screenshot)
};
const std::vector<OptionHelp>& OptionHelps();
/// The usage lines and every option with its default, as --help prints them.
std::string HelpText();

/// What the command line asks for: a run with `options`, the usage (`helpWanted`: --help or -h
/// came before any bad option; `options` is then empty), or neither (a bad option or argument,
/// its line already on stderr: the caller exits with status 2).
struct ParsedOptions {
    std::optional<Options> options;
    bool helpWanted = false;
};
/// Parses argv. Prints nothing but the one line of a bad option; the caller prints HelpText()
/// when it is wanted.
ParsedOptions ParseOptions(int argc, char** argv);

/// A fresh seed for a launch without --seed: from std::random_device, else the clock; in
/// 1..2^53-1, so that --seed takes it back and any JSON reader holds it exactly.
std::int64_t DrawSeed();

}  // namespace frostclimb
