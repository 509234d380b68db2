// frostclimb in the browser. The page (main/web/index.html) reads the saved data back from
// IndexedDB and then calls main with the options of its address; from then on each of the
// browser's animation frames is one drawn frame of the game.
#include <emscripten.h>

#include <cstdio>
#include <memory>

#include "main/App.h"
#include "main/Options.h"

namespace {

std::unique_ptr<frostclimb::AppRun> s_run;

void DrawnFrame() {
    if (s_run->Frame()) return;
    emscripten_cancel_main_loop();
    const int status = s_run->Close();
    s_run.reset();
    std::fflush(stdout);
    EM_ASM(
        {
            if (Module.onGameExit) Module.onGameExit($0);
        },
        status);
}

}  // namespace

int main(int argc, char** argv) {
    const frostclimb::ParsedOptions parsed = frostclimb::ParseOptions(argc, argv);
    if (parsed.helpWanted) {
        std::fputs(frostclimb::HelpText().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) return 2;
    frostclimb::Options options = *parsed.options;
    options.pacedByHost = true;
    s_run = std::make_unique<frostclimb::AppRun>();
    if (const int refused = s_run->Open(options)) {
        s_run.reset();
        return refused;
    }
    // The run outlives main: the browser calls back once per animation frame.
    emscripten_set_main_loop(DrawnFrame, 0, 0);
    return 0;
}
