// frostclimb: the game, and its own test harness (see README, "Automation").
#include <malloc.h>

#include <cstdio>

#include "main/App.h"

int main(int argc, char** argv) {
    // Pictures of a few MB come and go (posters, banners, scene loads). By default the C library
    // raises its mmap threshold to the largest block freed, after which such blocks land in the
    // heap and their pages stay resident; fixed thresholds hand them back when freed.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    auto options = frostclimb::ParseOptions(argc, argv);
    if (!options) return 2;
    return frostclimb::RunApp(*options);
}
