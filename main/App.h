// Options of the command line and the host loop that runs the engine.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace frostclimb {

struct Options {
    bool headless = false;
    bool realtime = false;
    long frames = -1;          ///< stop after this many frames; -1: no limit
    int untilGameOver = 0;     ///< stop after this many game overs; 0: off
    uint64_t seed = 1;
    std::string dataDir;
    int screenWidth = 640;
    int screenHeight = 1136;
    std::string language;
    std::string server;
    bool signedOut = false;
    bool noAds = false;
    std::string inputFile;
    bool autoplay = false;
    std::string traceFile;
    std::vector<std::pair<long, std::string>> screenshots;
    std::string dumpUiFile;
    bool status = false;
};

/// Parses argv; prints the problem and returns nothing on a bad option.
std::optional<Options> ParseOptions(int argc, char** argv);
int RunApp(const Options& options);

}  // namespace frostclimb
