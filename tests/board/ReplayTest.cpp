// The replay's process and pool: a run past its time is ended with everything it started, and
// a full queue refuses at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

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
    const std::string head = "version 1\nseed 5\nscreen 640x1136\nticket t1\n";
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

TEST(ReplayTest, TheTicketLineIsLeftOutOfTheGamesCopy) {
    EXPECT_EQ(WithoutTicketLine("version 1\nticket abc\r\nseed 5\n10 tap\n"), "version 1\nseed 5\n10 tap\n");
}

}  // namespace
}  // namespace board::test
