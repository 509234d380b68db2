// frostclimb: the game, and its own test harness (see README, "Automation").
#include <cstdio>

#include "main/App.h"

int main(int argc, char** argv) {
    auto options = frostclimb::ParseOptions(argc, argv);
    if (!options) return 2;
    return frostclimb::RunApp(*options);
}
