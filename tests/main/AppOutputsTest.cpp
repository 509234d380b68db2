// Output files that cannot be written completely: the run says which, and ends with status 1.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the game headless with `args` (stdout to `stdoutTo`) and returns its stderr.
std::string RunGame(const std::string& args, int& code, const std::string& stdoutTo = "/dev/null") {
    // `args` and `stdoutTo` end up in a command line, so a path with spaces would need its own
    // quotes.
    return fc::test::RunCommandStderr(std::string(FROSTCLIMB_BIN) + " --headless " + args, &code,
                                      stdoutTo);
}

// Looks anywhere in the text and not just at its start, since one run may report several outputs.
bool Says(const std::string& err, const std::string& what) {
    return err.find("frostclimb: " + what) != std::string::npos;
}

TEST(AppOutputsTest, AStreamOnAFullDeviceEndsTheRunWithStatusOne) {
    fc::test::TempDir tmp{"full"};
    const std::string data = " --data-dir " + tmp.File("data");
    struct Case {
        const char* args;
        const char* stdoutTo;
        const char* option;
    };
    // On Linux /dev/full can be opened but fails each write for lack of space, so these options
    // pass the opening and fail only on writing. --status prints to stdout, which is why that case
    // redirects stdout there.
    const std::vector<Case> cases = {
        {"--trace /dev/full", "/dev/null", "--trace '/dev/full'"},
        {"--record /dev/full", "/dev/null", "--record '/dev/full'"},
        {"--status", "/dev/full", "--status"},
    };
    for (const Case& c : cases) {
        int code = -1;
        const std::string err =
            RunGame(std::string(c.args) + " --frames 30" + data, code, c.stdoutTo);
        EXPECT_EQ(code, 1) << c.args << "\n" << err;
        EXPECT_TRUE(Says(err, c.option)) << c.args << "\n" << err;
        EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
    }
    // The counterpart: all three outputs in one run, with the same data folder, must end with
    // status 0.
    int code = -1;
    RunGame("--trace " + tmp.File("t.jsonl") + " --record " + tmp.File("r.rec") +
                " --status --frames 30" + data,
            code);
    EXPECT_EQ(code, 0) << "the same outputs where there is room";
}

TEST(AppOutputsTest, FilesOnAFullDiskAreReportedEachAndTheTraceStopsAtTheFailure) {
    fc::test::TempDir tmp{"tmpfs"};
    const std::string disk = tmp.File("disk");
    std::filesystem::create_directories(disk);
    if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    // Unmounts on each way out of the test, a failed assertion included. It is declared after
    // `tmp` and so runs before it, while `trace` below is closed earlier still, as an open file
    // would keep the mount busy.
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount(path.c_str()); }
    } unmount{disk};
    {
        // Filled to the last byte.
        std::ofstream fill(disk + "/fill", std::ios::binary);
        // Each block is flushed at once, so the loop ends at the write the disk refuses and not
        // while data still waits in the stream's buffer.
        const std::string block(4096, 'f');
        while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) &&
               fill.flush()) {
        }
    }
    int code = -1;
    // The data folder lies outside the full disk, so only the three outputs under test run out of
    // space.
    const std::string err =
        RunGame("--frames 20 --autoplay --data-dir " + tmp.File("data") + " --trace " + disk +
                    "/t.jsonl --screenshot 5:" + disk + "/s.png --dump-ui " + disk + "/ui.json",
                code);
    EXPECT_EQ(code, 1) << err;
    EXPECT_TRUE(Says(err, "--trace '" + disk + "/t.jsonl': not written completely")) << err;
    EXPECT_TRUE(Says(err, "--screenshot '5:" + disk + "/s.png': cannot be written")) << err;
    EXPECT_TRUE(Says(err, "--dump-ui '" + disk + "/ui.json': cannot be written")) << err;
    // A picture or dump that failed must leave no partial file behind, unlike the trace, which
    // keeps what it had written.
    EXPECT_FALSE(std::filesystem::exists(disk + "/s.png"));
    EXPECT_FALSE(std::filesystem::exists(disk + "/ui.json"));
    // Whatever of the trace got out is whole lines, but for one cut line at its end.
    std::ifstream trace(disk + "/t.jsonl");
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    // Stops before the last line, the one that may be cut. Written as i + 1 < size() because
    // size() - 1 would wrap around for an empty trace.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_FALSE(nlohmann::json::parse(lines[i], nullptr, false).is_discarded()) << lines[i];
}

TEST(AppOutputsTest, AScreenshotTheRunNeverReachedIsReported) {
    fc::test::TempDir tmp{"shot"};
    // Quitting at frame 3 falls between the two screenshots: the one at frame 2 is taken, the one
    // at frame 10 is not, though the limit of 20 frames allows both.
    std::ofstream(tmp.File("quit.txt")) << "3 quit\n";
    int code = -1;
    const std::string err = RunGame(
        "--frames 20 --data-dir " + tmp.File("data") + " --input " + tmp.File("quit.txt") +
            " --screenshot 2:" + tmp.File("a.png") + " --screenshot 10:" + tmp.File("b.png"),
        code);
    EXPECT_EQ(code, 1) << err;
    EXPECT_TRUE(std::filesystem::exists(tmp.File("a.png")));
    EXPECT_TRUE(Says(
        err, "--screenshot '10:" + tmp.File("b.png") + "': not taken: the run ended at frame 3"))
        << err;
}

}  // namespace
