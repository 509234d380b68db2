// --record through the executable: what one run writes, another plays again frame for frame
// without the bot, the network or the wall clock.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "main/InputScript.h"
#include "platform/net/HttpClient.h"
#include "tests/app/TempDataDir.h"
#include "tests/support/Commands.h"

namespace {

using fc::test::ReadTrace;

// The leading space lets it be appended straight after other arguments. With nothing to download,
// no banner can open over the home screen and take the scripted touches.
const std::string NO_SERVER = " --server file:///nonexistent-frostclimb-content/";

// Starts the executable headless and returns its exit code. The code begins at -1, so a value that
// was never filled in cannot pass for success. The text the command gave back is handed over only
// to callers that pass `out`.
int RunGame(const std::string& args, std::string* out = nullptr) {
    int code = -1;
    const std::string text =
        fc::test::RunCommand(std::string(FROSTCLIMB_BIN) + " --headless " + args, &code);
    if (out) *out = text;
    return code;
}

// The events a replay must repeat, each with its frame.
std::vector<std::string> Played(const std::string& tracePath,
                                const std::vector<std::string>& kinds = {}) {
    // These kinds are compared in every test; `kinds` adds the ones a single test cares about.
    // Events of other kinds are dropped, so a difference in them does not fail a comparison.
    std::vector<std::string> wanted = {"playState", "score", "icePommet", "gameState"};
    wanted.insert(wanted.end(), kinds.begin(), kinds.end());
    std::vector<std::string> out;
    // Whole events are kept as text, so comparing two lists checks each field, the frame among
    // them, as well as the order.
    for (auto e : ReadTrace(tracePath))
        if (std::find(wanted.begin(), wanted.end(), e["event"]) != wanted.end())
            out.push_back(e.dump());
    return out;
}

// Reads the file as it stands at this moment; one that cannot be opened yet gives an empty string,
// which the SIGTERM test relies on while it waits.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Played() returns serialised events, so each is parsed again and its `event` field compared
// exactly; a kind that merely appears in another field is not counted.
size_t Count(const std::vector<std::string>& events, const std::string& kind) {
    return std::count_if(events.begin(), events.end(), [&](const std::string& e) {
        return nlohmann::json::parse(e)["event"] == kind;
    });
}

// Records a run, replays its record on fresh data folders, and hands back both traces' events.
struct RecordedRun {
    std::vector<std::string> recorded, replayed;
    std::string record;
};
// Each run gets a data folder of its own, so nothing the first run saved can help the second: what
// the replay repeats has to come from the record and its arguments. The checks are EXPECT because
// gtest's ASSERT works only in functions returning void; after a failed run the later steps still
// execute.
RecordedRun RecordAndReplay(const std::string& recordArgs, const std::string& replayArgs,
                            const std::vector<std::string>& kinds = {}) {
    TempDataDir a, b;
    const std::string rec = a.Path() + "/run.rec";
    RecordedRun r;
    EXPECT_EQ(RunGame(recordArgs + " --data-dir " + a.Path() + "/data --record " + rec +
                      " --trace " + a.Path() + "/t.jsonl"),
              0);
    EXPECT_EQ(RunGame(replayArgs + " --input " + rec + " --data-dir " + b.Path() +
                      "/data --trace " + b.Path() + "/t.jsonl"),
              0);
    r.recorded = Played(a.Path() + "/t.jsonl", kinds);
    r.replayed = Played(b.Path() + "/t.jsonl", kinds);
    r.record = ReadText(rec);
    return r;
}

// On a phone's screen and on a landscape one, which plays in its portrait frame.
TEST(RecordReplayTest, ABotRunReplaysWithoutTheBot) {
    for (const std::string screen : {"640x1136", "2400x1080"}) {
        const RecordedRun r =
            RecordAndReplay("--autoplay --frames 2000 --seed 7 --screen " + screen, "--frames 2000");
        EXPECT_EQ(r.record.rfind("version 2\nseed 7\nscreen " + screen + "\n", 0), 0u) << r.record;
        EXPECT_EQ(r.record.find(" dt "), std::string::npos) << "a play that kept up has no dt line";
        EXPECT_GE(Count(r.recorded, "score"), 5u) << screen << ": the bot climbs";
        EXPECT_EQ(r.replayed, r.recorded) << screen;
    }
}

TEST(RecordReplayTest, ScriptedPressesDragsKeysAndADialogAnswerReplay) {
    TempDataDir dir;
    const std::string script = dir.Path() + "/script.txt";
    // The home screen's leave question refused, a play paused by P and continued, a drag, taps.
    std::ofstream(script) << "300 press TIP\n340 press CLOSE\n380 back\n420 dialog 1\n"
                             "440 drag 320 900 330 500 12\n460 press START\n480 tap\n"
                             "500 key p\n540 press CONTINUE\n560 tap\n590 tap\n620 tap\n";
    // The extra kinds widen the comparison from the play itself to the leave question, scene
    // changes, tunes and sounds.
    const RecordedRun r =
        RecordAndReplay("--frames 1100 --seed 4 --input " + script + NO_SERVER,
                        "--frames 1100" + NO_SERVER, {"dialog", "scene", "bgm", "sound"});
    // The newlines on both sides pin a whole line, so "420 dialog 1" cannot be found inside "1420
    // dialog 1" or "420 dialog 10".
    EXPECT_NE(r.record.find("\n420 dialog 1\n"), std::string::npos) << r.record;
    EXPECT_NE(r.record.find("\n500 key p\n"), std::string::npos) << r.record;
    EXPECT_NE(r.record.find("\n380 back\n"), std::string::npos) << r.record;
    EXPECT_NE(r.record.find("\n440 drag 320 900 330 500 12\n"), std::string::npos) << r.record;
    EXPECT_EQ(r.record.find("press"), std::string::npos) << "presses are kept as touches";
    // The back key at frame 380 asks once, and answer 1 is the refusing button. Had the question
    // ended the run, START at 460 and everything after it would be missing.
    EXPECT_EQ(Count(r.recorded, "dialog"), 1u);
    EXPECT_EQ(r.replayed, r.recorded);
}

TEST(RecordReplayTest, DownloadsReplayFromTheRecordWhenTheServerIsGone) {
    // A copy of the bundled server shows the banner, and is gone before the replay.
    TempDataDir content;
    // The test deletes this folder later, so it works on a copy and leaves the one beside the
    // executable alone.
    const std::filesystem::path server = std::filesystem::path(content.Path()) / "server";
    std::filesystem::copy(std::filesystem::path(FROSTCLIMB_BIN).parent_path() / "server", server,
                          std::filesystem::copy_options::recursive);
    // Both runs get the same address, although the folder behind it is gone for the second.
    const std::string flags = " --frames 900 --server " + fc::FileUrl(server.string()) + "/";
    TempDataDir a, b;
    const std::string rec = a.Path() + "/run.rec";
    ASSERT_EQ(RunGame("--seed 2 --record " + rec + " --trace " + a.Path() + "/t.jsonl --data-dir " +
                      a.Path() + "/data" + flags),
              0);
    // Has to stand between the two runs: the recording needs the files, and the replay must find
    // none, so that its downloads can come only from the record.
    std::filesystem::remove_all(server);
    ASSERT_EQ(RunGame("--input " + rec + " --trace " + b.Path() + "/t.jsonl --data-dir " +
                      b.Path() + "/data" + flags),
              0);
    const std::vector<std::string> kinds = {"http", "scene", "dialog"};
    const auto recorded = Played(a.Path() + "/t.jsonl", kinds);
    // Collects the successful downloads of the recording. Searching the text works because dump()
    // without an indent writes no spaces around the colon. If every download had failed, both
    // traces could still agree and the test would prove nothing.
    std::vector<std::string> ok;
    for (const std::string& e : recorded)
        if (e.find("\"event\":\"http\"") != std::string::npos &&
            e.find("\"result\":\"ok\"") != std::string::npos)
            ok.push_back(e);
    EXPECT_GE(ok.size(), 2u) << "the banner's document and picture";
    EXPECT_EQ(Played(b.Path() + "/t.jsonl", kinds), recorded);
}

TEST(RecordReplayTest, ARecordRunsOnlyOnItsOwnSeedAndScreen) {
    TempDataDir dir;
    const std::string rec = dir.Path() + "/run.rec";
    std::ofstream(rec) << "version 2\nseed 7\nscreen 640x1136\n3 tap\n";
    const struct {
        const char* args;
        int exitCode;
        long seed;
    } cases[] = {
        {"", 0, 7},
        {"--seed 7 --screen 640x1136", 0, 7},
        {"--seed 8", 2, 0},
        {"--screen 1136x640", 2, 0},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(RunGame(std::string(c.args) + " --frames 5 --status --input " + rec + NO_SERVER +
                              " --data-dir " + dir.Path() + "/data",
                          &out),
                  c.exitCode)
            << c.args;
        if (c.exitCode == 0) {
            EXPECT_EQ(nlohmann::json::parse(out)["seed"], c.seed) << c.args;
        }
    }
    std::ofstream(rec) << "version 3\n";
    EXPECT_EQ(RunGame("--frames 5 --input " + rec), 2) << "a newer record format";
    // A record past what a play can hold is refused as the board refuses it; the same line in a
    // plain script plays.
    for (const char* line :
         {"3 drag 0 0 640 1136 999999999\n", "3 dt 2\n", "3 drag 0 0 900 10 1\n"}) {
        std::ofstream(rec) << "version " << frostclimb::RECORD_VERSION << "\nseed 7\n" << line;
        EXPECT_EQ(RunGame("--frames 5 --input " + rec + NO_SERVER + " --data-dir " + dir.Path() +
                          "/data"),
                  2)
            << line;
        std::ofstream(rec) << line;
        EXPECT_EQ(RunGame("--frames 5 --input " + rec + NO_SERVER + " --data-dir " + dir.Path() +
                          "/data"),
                  0)
            << line;
    }
    // A record of drawn frames would replay its frames wrong: refused with one line.
    std::ofstream(rec) << "version 1\nseed 7\nscreen 640x1136\n3 tap\n";
    int code = -1;
    const std::string err = fc::test::RunCommandStderr(
        std::string(FROSTCLIMB_BIN) + " --headless --frames 5 --input " + rec, &code);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("record version 1"), std::string::npos) << err;
}

// Frames between the opening tune's start and the main tune's: the opening's length in steps.
long OpeningFrames(const std::string& tracePath) {
    // The first tune in the trace comes before the opening, so the opening is at index 1 and the
    // main tune at index 2. With fewer than three the result is -1, which fails the checks of the
    // caller.
    std::vector<long> frames;
    for (const auto& e : ReadTrace(tracePath))
        if (e["event"] == "bgm") frames.push_back(e["frame"]);
    return frames.size() >= 3 ? frames[2] - frames[1] : -1;
}

// Drawn frames change no logic frame: a script of slow drawn frames (0.02 s each, and one of
// 0.25 s that reaches the cap and drops time) plays the opening in the same frames as 1/60 s
// ones. Its record keeps only the frame that dropped time, capped, and replays the same.
TEST(RecordReplayTest, RecordedDrawnFramesLeaveTheLogicFramesAlone) {
    TempDataDir dir;
    const std::string hand = dir.Path() + "/steps.rec", again = dir.Path() + "/again.rec";
    std::ofstream out(hand);
    out << "version 2\nseed 5\nscreen 640x1136\n";
    for (int f = 1; f <= 700; ++f) out << f << (f == 300 ? " dt 0.25\n" : " dt 0.02\n");
    out.close();
    const std::string common = " --frames 700" + NO_SERVER;
    ASSERT_EQ(RunGame("--input " + hand + " --record " + again + " --trace " + dir.Path() +
                      "/a.jsonl --data-dir " + dir.Path() + "/a" + common),
              0);
    ASSERT_EQ(RunGame("--input " + again + " --trace " + dir.Path() + "/b.jsonl --data-dir " +
                      dir.Path() + "/b" + common),
              0);
    ASSERT_EQ(RunGame("--seed 5 --trace " + dir.Path() + "/c.jsonl --data-dir " + dir.Path() +
                      "/c" + common),
              0);
    const std::string rewritten = ReadText(again);
    size_t lines = 0;
    for (size_t at = rewritten.find(" dt "); at != std::string::npos;
         at = rewritten.find(" dt ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << rewritten;
    EXPECT_NE(rewritten.find(" dt 0x1p-2\n"), std::string::npos) << rewritten;
    const std::vector<std::string> fixed = Played(dir.Path() + "/c.jsonl", {"bgm", "scene"});
    EXPECT_EQ(Played(dir.Path() + "/a.jsonl", {"bgm", "scene"}), fixed);
    EXPECT_EQ(Played(dir.Path() + "/b.jsonl", {"bgm", "scene"}), fixed);
    EXPECT_GT(OpeningFrames(dir.Path() + "/c.jsonl"), 60);
}

// A hang-up and an interrupt are taken as SIGTERM.
TEST(RecordReplayTest, ATerminatingSignalEndsTheRunAsClosingTheWindowDoes) {
    for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        TempDataDir dir;
        const std::string rec = dir.Path() + "/run.rec", status = dir.Path() + "/status.json";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::freopen(status.c_str(), "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            const std::string data = dir.Path() + "/a";
            ::execl(FROSTCLIMB_BIN, FROSTCLIMB_BIN, "--headless", "--realtime", "--seed", "3",
                    "--server", "file:///nonexistent-frostclimb-content/", "--status", "--record",
                    rec.c_str(), "--data-dir", data.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Waits for the run to be under way: its record's first lines are written at once.
        while (ReadText(rec).find("screen") == std::string::npos) ::usleep(10000);
        ::usleep(200000);
        ASSERT_EQ(::kill(child, sig), 0);
        int code = -1;
        ASSERT_EQ(::waitpid(child, &code, 0), child);
        ASSERT_TRUE(WIFEXITED(code));
        EXPECT_EQ(WEXITSTATUS(code), 0);
        const auto s = nlohmann::json::parse(ReadText(status));
        EXPECT_EQ(s["exit"], "quit");
        const std::string record = ReadText(rec);
        const long frames = s["frames"];
        std::string quitLine = "\n";
        quitLine += std::to_string(frames);
        quitLine += " quit\n";
        EXPECT_NE(record.find(quitLine), std::string::npos) << record;
        // The replay stops in the same frame, for the same reason.
        std::string out;
        ASSERT_EQ(
            RunGame("--status --input " + rec + NO_SERVER + " --data-dir " + dir.Path() + "/b",
                    &out),
            0);
        const auto replayed = nlohmann::json::parse(out);
        EXPECT_EQ(replayed["frames"], frames);
        EXPECT_EQ(replayed["exit"], "quit");
    }
}

}  // namespace
