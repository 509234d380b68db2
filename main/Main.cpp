// frostclimb: the game, and its own test harness (see README, "Automation").
#include <malloc.h>

#include <cstdio>

#include "main/App.h"
#include "main/Options.h"

int main(int argc, char** argv) {
    // Pictures of a few MB come and go (posters, banners, scene loads). By default the C library
    // raises its mmap threshold to the largest block freed, after which such blocks land in the
    // heap and their pages stay resident; fixed thresholds hand them back when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    const frostclimb::ParsedOptions parsed = frostclimb::ParseOptions(argc, argv);
    if (parsed.helpWanted) {
        std::fputs(frostclimb::HelpText().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) return 2;
    return frostclimb::RunApp(*parsed.options);
}
