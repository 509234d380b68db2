// The replay's process and pool: a run past its time is ended with everything it started, and
// a full queue refuses at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

#include "board/BoardServer.h"
#include "board/Replay.h"
#include "board/ReplayPool.h"
#include "tests/support/TempDir.h"

namespace board::test {
namespace {

TEST(ReplayTest, ARunPastItsTimeIsKilledWithWhatItStarted) {
    fc::test::TempDir dir("replay");
    // Stands in for a game that never ends: it starts a child of its own and waits.
    const std::string game = dir.File("endless.sh"), pidFile = dir.File("child.pid");
    std::ofstream(game) << "#!/bin/sh\nsleep 600 &\necho $! > " << pidFile << "\nwait\n";
    ::chmod(game.c_str(), 0755);
    ReplaySettings settings;
    settings.game = game;
    settings.seed = 1;
    settings.maxFrames = 100;
    settings.timeoutSeconds = 1;
    const ReplayResult r = Replay("version 1\nseed 1\n", settings);
    EXPECT_FALSE(r.finished);
    EXPECT_NE(r.error.find("longer than 1 s"), std::string::npos) << r.error;
    int child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0);
    // Gone, or dead and waiting for a parent that reaps it; a killed process takes a moment
    // to finish exiting on a busy machine.
    std::string state;
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
        std::string pid, name;
        if (!(stat >> pid >> name >> state) || state == "Z") {
            state = "gone";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(state, "gone") << "the game's own child is still running";
}

// A replay is bounded by the processor time it takes, not by the clock: a run that spins is
// stopped at its budget long before its wall time runs out.
TEST(ReplayTest, ARunPastItsProcessorBudgetIsStopped) {
    fc::test::TempDir dir("replay-cpu");
    const std::string game = dir.File("spin.sh");
    std::ofstream(game) << "#!/bin/sh\nwhile :; do :; done\n";
    ::chmod(game.c_str(), 0755);
    ReplaySettings settings;
    settings.game = game;
    settings.seed = 1;
    settings.maxFrames = 100;
    settings.cpuSeconds = 1;
    settings.timeoutSeconds = 60;
    const ReplayResult r = Replay("version 1\nseed 1\n", settings);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.error, "the replay took more than 1 s of processor time");
    EXPECT_GE(r.cpuSeconds, 0.9);
    EXPECT_LT(r.cpuSeconds, 3.0);
}

TEST(ReplayTest, AMissingGameOrAGarbledStatusIsAFailureNotACrash) {
    ReplaySettings settings;
    settings.game = "/nonexistent/frostclimb";
    settings.maxFrames = 10;
    EXPECT_FALSE(Replay("version 1\n", settings).finished);
    fc::test::TempDir dir("replay");
    const std::string game = dir.File("chatty.sh");
    std::ofstream(game) << "#!/bin/sh\necho '{\"score\": \"lots\"}'\n";
    ::chmod(game.c_str(), 0755);
    settings.game = game;
    const ReplayResult r = Replay("version 1\n", settings);
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.error, "the replay gave no status");
}

TEST(ReplayPoolTest, AFullQueueRefusesAtOnce) {
    ReplayPool pool(1, 1);
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    std::promise<void> started;
    auto running = pool.Submit([&, gate] {
        started.set_value();
        gate.wait();
        return ReplayResult{true, 1, ""};
    });
    ASSERT_TRUE(running);
    started.get_future().wait();
    auto queued = pool.Submit([] { return ReplayResult{true, 2, ""}; });
    ASSERT_TRUE(queued);
    EXPECT_FALSE(pool.Submit([] { return ReplayResult{}; })) << "one running, one waiting: full";
    release.set_value();
    EXPECT_EQ(running->get().score, 1);
    EXPECT_EQ(queued->get().score, 2);
    EXPECT_TRUE(pool.Submit([] { return ReplayResult{true, 3, ""}; })) << "room again";
}

TEST(ReadRecordHeaderTest, ServerAndPlayAreHeaderLinesTakenOnceEach) {
    const std::string head = "version " + std::to_string(frostclimb::RECORD_VERSION) + "\nseed 5\nscreen 640x1136\nticket t1\n";
    const struct {
        std::string lines, error;  ///< error: empty when the record is read
    } cases[] = {
        {"server file:///srv/content/\nplay\n10 tap\n", ""},
        {"play\n", ""},
        {"server http://127.0.0.1:8000/\n", ""},
        {"server a/\nserver b/\n", "record line 6: a second server line"},
        {"play\nplay\n", "record line 6: a second play line"},
        {"server\n", "record line 5: server needs one value"},
        {"server a/ b/\n", "record line 5: server needs one value"},
        {"play 3\n", "record line 5: play takes no value"},
        {"serve a/\n", "record line 5: a line must start with a frame"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<RecordHeader> h =
            ReadRecordHeader(head + c.lines, RecordLimits{}, error);
        EXPECT_EQ(h.has_value(), c.error.empty()) << c.lines;
        EXPECT_EQ(error, c.error) << c.lines;
    }
}

// What the budget of a replay and the time since the ticket are weighed by: the last input (a
// touch's lift) and the time the frames take, each a logic frame of the fixed step.
TEST(ReadRecordHeaderTest, APlaysLengthComesFromItsInputsAndSteps) {
    const std::string head =
        "version " + std::to_string(frostclimb::RECORD_VERSION) + "\nseed 5\nticket t1\n";
    const struct {
        std::string lines;
        long lastInput, lastFrame;
        double seconds;
        bool onePlay;
    } cases[] = {
        {"600 tap\n", 600, 600, 10.0, false},
        {"play\n100 drag 1 1 2 2 500\n200 tap\n", 600, 600, 10.0, true},
        // Downloads and drawn frames are no input, but their frames are played.
        {"60 tap\n120 http GET 0 poll file:///a - ok\n", 60, 120, 2.0, false},
        // A drawn frame that fell behind makes the play no shorter than its logic frames.
        {"60 dt 0.25\n61 dt 0x1.111112p-8\n120 tap\n", 120, 120, 2.0, false},
        {"10 quit\n", 0, 10, 10.0 / 60, false},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::optional<RecordHeader> h =
            ReadRecordHeader(head + c.lines, RecordLimits{}, error);
        ASSERT_TRUE(h) << c.lines << ": " << error;
        EXPECT_EQ(h->lastInput, c.lastInput) << c.lines;
        EXPECT_EQ(h->lastFrame, c.lastFrame) << c.lines;
        EXPECT_NEAR(h->seconds, c.seconds, 1e-6) << c.lines;
        EXPECT_EQ(h->onePlay, c.onePlay) << c.lines;
    }
    // The game's own parser reads the lines, and the bounds of a play hold, line by line.
    std::string error;
    EXPECT_FALSE(ReadRecordHeader(head + "10 fly away\n", RecordLimits{}, error));
    EXPECT_EQ(error, "record line 4: unknown event 'fly'");
    EXPECT_FALSE(
        ReadRecordHeader(head + "10 tap\n0 drag 0 0 640 1136 999999999\n", RecordLimits{}, error));
    EXPECT_EQ(error, "record line 5: the drag is held past the limit of 216000 frames");
}

// A replay runs as long as its record's play can last, not ten minutes more: to its last input
// and a few seconds of logic frames, with a proof's start before; its time follows.
TEST(ReplaySettingsTest, TheFramesAndTimeOfAReplayFollowItsRecord) {
    ServerSettings server;
    server.games[1] = "/bin/true";
    const struct {
        long lastInput;
        bool onePlay;
        long frames;
        int seconds;
    } cases[] = {
        {0, false, 300, 6},         // an idle record: five seconds of frames
        {3000, false, 3300, 6},     // a minute's play
        {3000, true, 3780, 6},      // a proof: its start first
        {216000, false, 216300, 49},  // an hour: still within the cap
    };
    for (const auto& c : cases) {
        RecordHeader h;
        h.version = 1;
        h.lastInput = c.lastInput;
        h.onePlay = c.onePlay;
        const ReplaySettings r = ReplaySettingsFor(server, h, 7);
        EXPECT_EQ(r.maxFrames, c.frames) << c.lastInput;
        EXPECT_EQ(r.cpuSeconds, c.seconds) << c.lastInput;
        EXPECT_EQ(r.timeoutSeconds, 60) << "wall time only stops a stalled run";
        EXPECT_EQ(r.seed, 7);
    }
    server.replayFramesPerSecond = 1000;
    RecordHeader hour;
    hour.version = 1;
    hour.lastInput = 216000;
    EXPECT_EQ(ReplaySettingsFor(server, hour, 7).cpuSeconds, 60) << "capped";
}

TEST(ReplayTest, TheTicketLineIsLeftOutOfTheGamesCopy) {
    EXPECT_EQ(WithoutTicketLine("version 1\nticket abc\r\nseed 5\n10 tap\n"), "version 1\nseed 5\n10 tap\n");
}

}  // namespace
}  // namespace board::test
