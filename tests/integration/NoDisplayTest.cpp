// The game started for a window where there is no desktop display to show one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

// No X server at DISPLAY (unset, or one nobody serves) and no Wayland: SDL would fall back to
// an invisible window and the game would play unseen. It stops at once with one line instead.
TEST(NoDisplayTest, AWindowedRunWithoutADesktopExitsOneWithOneLineNamingHeadless) {
    const std::string expected =
        "frostclimb: no display (DISPLAY unset or unreachable); run with --headless for a run "
        "without a window\n";
    struct Case {
        const char* name;
        std::string display;  // env's arguments for DISPLAY: its options come first
    };
    const Case cases[] = {{"DISPLAY unset", "-u DISPLAY"},
                          {"DISPLAY unreachable", "DISPLAY=:5917"}};  // no X server there
    for (const Case& c : cases) {
        fc::test::TempDir tmp("nodisplay");
        // Under LeakSanitizer: SDL's desktop session link leaves a block of the system's D-Bus
        // library allocated at exit, which is not the game's to free.
        const std::string suppressions = tmp.File("lsan.supp");
        std::ofstream(suppressions) << "leak:libdbus-1.so\n";
        const char* lsan = std::getenv("LSAN_OPTIONS");
        const std::string lsanOptions = (lsan ? lsan + std::string(":") : std::string()) +
                                        "print_suppressions=0:suppressions=" + suppressions;
        int code = -1;
        const std::string err = fc::test::RunCommandStderr(
            "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY " + c.display + " XDG_RUNTIME_DIR=" +
                tmp.Path() + " LSAN_OPTIONS='" + lsanOptions + "' SDL_AUDIODRIVER=dummy " +
                FROSTCLIMB_BIN + " --frames 60 --seed 1 --data-dir " + tmp.File("data"),
            &code);
        EXPECT_EQ(code, 1) << c.name;
        EXPECT_EQ(err, expected) << c.name;
    }
}

}  // namespace
