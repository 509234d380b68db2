// The game and frostclimb-prefs on saved data that is damaged, locked, full or read-only.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "tests/platform/storage/SmallMount.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace fc {
namespace {

namespace fs = std::filesystem;
using test::RunCommand;
using test::SmallMount;
using test::TempDir;

// The tool is looked for beside the game's program: a game at /build/frostclimb gives
// /build/tools/frostclimb-prefs.
const std::string PREFS =
    (fs::path(FROSTCLIMB_BIN).parent_path() / "tools" / "frostclimb-prefs").string();

// The code stays -1 until a command has run, so an Outcome that was never filled in does not pass
// for success.
struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs `command`, its standard error kept in a file of `scratch`.
Outcome RunKeepingErrors(const std::string& command, const TempDir& scratch) {
    const std::string errFile = scratch.File("stderr.txt");
    Outcome run;
    // The redirection stays inside the braces with the command. Runs with the same scratch folder
    // overwrite one stderr.txt, so it is read into the Outcome before the next one can start.
    run.out = RunCommand("{ " + command + " 2>" + errFile + "; }", &run.code);
    std::ifstream in(errFile);
    run.err.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return run;
}

// The folder is quoted, but the arguments go to the shell as they are, so a caller can pass
// several words and has to quote odd values itself. Keeping scratch apart from the data folder
// keeps stderr.txt out of a Snapshot of the save.
Outcome Prefs(const std::string& dir, const std::string& args, const TempDir& scratch) {
    return RunKeepingErrors(PREFS + " --data-dir '" + dir + "' " + args, scratch);
}

// Counts lines, not occurrences, so a message naming the same thing twice on one line counts once.
// For "a\nab\nb" and "a" the result is 2. A last line without a newline is counted too: its end is
// the text's size, and the next start lies past it.
size_t Lines(const std::string& text, const std::string& containing) {
    size_t count = 0;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        if (text.substr(start, end - start).find(containing) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}

// Every entry of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
    // Comparing two of these maps shows a file added, removed or changed, since names and bytes
    // both have to match.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()].assign(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>());
    }
    return files;
}

// The same folder is compared byte for byte before and after a dump and a get, so even a damaged
// save has to be reported without being set aside or repaired.
TEST(PrefsTool, ReadingNeverChangesTheSave) {
    TempDir scratch;
    struct Case {
        const char* what;
        std::string bytes;  // of prefs.sqlite3; empty: a healthy save made by the tool
        int code;
    };
    const Case cases[] = {
        {"healthy", "", 0},
        {"not a database", "this is not a database, it is a text file of some length\n", 1},
        {"garbage", std::string(4096, '\x5a'), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        if (c.bytes.empty()) {
            ASSERT_EQ(Prefs(dir.Path(), "set BEST_SCORE 1234", scratch).code, 0);
        } else {
            std::ofstream(dir.File("prefs.sqlite3"), std::ios::binary) << c.bytes;
        }
        // Taken once the tool that made the healthy save has exited, so files it leaves behind
        // belong to the state before reading.
        const auto before = Snapshot(dir.Path());
        const Outcome dump = Prefs(dir.Path(), "dump", scratch);
        const Outcome get = Prefs(dir.Path(), "get BEST_SCORE", scratch);
        EXPECT_EQ(dump.code, c.code) << dump.err;
        if (c.code == 0) {
            EXPECT_NE(dump.out.find("BEST_SCORE = 1234"), std::string::npos) << dump.out;
            EXPECT_EQ(get.out, "1234\n");
        } else {
            EXPECT_EQ(Lines(dump.err, "cannot be read"), 1u) << dump.err;
            EXPECT_EQ(get.code, 1);
        }
        // No side file made, nothing set aside, not a byte changed.
        EXPECT_EQ(Snapshot(dir.Path()), before);
    }
}

TEST(PrefsTool, AMissingFolderIsAnErrorAndIsNeverMade) {
    TempDir scratch;
    TempDir parent;
    const std::string missing = parent.File("mistyped");
    // The writing commands are included: if set made the folder, a mistyped path would quietly
    // start a second save instead of failing.
    for (const char* args : {"dump", "get BEST_SCORE", "set BEST_SCORE 5", "delete BEST_SCORE"}) {
        SCOPED_TRACE(args);
        const Outcome run = Prefs(missing, args, scratch);
        EXPECT_NE(run.code, 0);
        EXPECT_EQ(Lines(run.err, "no data folder"), 1u) << run.err;
        EXPECT_FALSE(fs::exists(missing));
    }
    // A folder without a save reads as an empty one, and stays without.
    const Outcome dump = Prefs(parent.Path(), "dump", scratch);
    EXPECT_EQ(dump.code, 0);
    EXPECT_NE(dump.out.find("BEST_SCORE (absent)"), std::string::npos) << dump.out;
    EXPECT_FALSE(fs::exists(parent.File("prefs.sqlite3")));
}

// Only what the game itself would save is set: anything else would be shown as it is (BEST -5).
TEST(PrefsTool, SetTakesOnlyValuesTheGameWouldSave) {
    TempDir scratch;
    TempDir dir;
    // Both names get a known value first, so a refused change has something it could have spoiled.
    ASSERT_EQ(Prefs(dir.Path(), "set BEST_SCORE 40", scratch).code, 0);
    ASSERT_EQ(Prefs(dir.Path(), "set SETTING_SOUND 1", scratch).code, 0);
    struct Case {
        const char* name;
        const char* value;
        bool taken;
    };
    // Scores run from 0 to 2147483647, the largest 32-bit signed value, and one more is refused.
    // "+7", "007" and " 7" are refused too, though a lenient parser would read them as 7.
    const Case cases[] = {
        {"BEST_SCORE", "0", true},          {"BEST_SCORE", "1234", true},
        {"BEST_SCORE", "2147483647", true}, {"BEST_SCORE", "-5", false},
        {"BEST_SCORE", "abc", false},       {"BEST_SCORE", "", false},
        {"BEST_SCORE", "12abc", false},     {"BEST_SCORE", "2147483648", false},
        {"BEST_SCORE", "+7", false},        {"BEST_SCORE", "007", false},
        {"BEST_SCORE", " 7", false},        {"BEST_SCORE", "1.5", false},
        {"SETTING_SOUND", "0", true},       {"SETTING_SOUND", "1", true},
        {"SETTING_SOUND", "2", false},      {"SETTING_SOUND", "on", false},
        {"SETTING_SOUND", "", false},       {"NO_SUCH_NAME", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " '" + c.value + "'");
        const std::string name = c.name;
        // The cases share one save, so this is the last value accepted: the refused scores after
        // 2147483647 must each still find 2147483647.
        const std::string before = Prefs(dir.Path(), "get " + name, scratch).out;
        // The quotes let an empty value and " 7" reach the tool as one argument. Unquoted, the
        // shell would drop the first and strip the second.
        const Outcome set = Prefs(dir.Path(), "set " + name + " '" + c.value + "'", scratch);
        const Outcome get = Prefs(dir.Path(), "get " + name, scratch);
        if (c.taken) {
            EXPECT_EQ(set.code, 0) << set.err;
            EXPECT_EQ(set.err, "");
            EXPECT_EQ(get.out, std::string(c.value) + "\n");
        } else {
            // A refused argument gives 2, distinct from the 1 that a failed write gives in the
            // next test.
            EXPECT_EQ(set.code, 2);
            EXPECT_EQ(
                Lines(set.err, name + (name == "NO_SUCH_NAME" ? " is not a name the game saves"
                                                              : " must be")),
                1u)
                << set.err;
            EXPECT_EQ(get.out, before) << "the save is left as it was";
        }
    }
}

TEST(PrefsTool, AChangeThatCannotBeWrittenFails) {
    TempDir scratch;
    TempDir dir;
    ASSERT_EQ(Prefs(dir.Path(), "set BEST_SCORE 1", scratch).code, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.sqlite3").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once without changing anything, so the tool meets a
    // busy database for as long as this transaction is open.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const Outcome set = Prefs(dir.Path(), "set BEST_SCORE 2", scratch);
    EXPECT_EQ(set.code, 1);
    EXPECT_EQ(Lines(set.err, "could not write"), 1u) << set.err;
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The old value is still there, so the change reported as failed was not applied late when the
    // lock went away.
    EXPECT_EQ(Prefs(dir.Path(), "get BEST_SCORE", scratch).out, "1\n");
}

// The game's run as --status reports it, its standard error and the trace's events.
struct GameRun {
    Outcome run;
    // Not an object when the game printed something other than JSON, which the longer tests check
    // before reading members.
    nlohmann::json status;
    std::vector<nlohmann::json> events;
};

// Runs the game to its end without a window and gathers its three outputs. The server is a file
// address with nothing behind it, so play does not depend on an outside service. The caller's
// flags come last and have to include what ends the run, such as --frames or --until-gameover.
GameRun PlayOn(const std::string& dataDir, const std::string& flags, const TempDir& scratch) {
    GameRun game;
    const std::string trace = scratch.File("trace.jsonl");
    game.run = RunKeepingErrors(std::string(FROSTCLIMB_BIN) +
                                    " --headless --server file:///nonexistent-frostclimb/ "
                                    "--status --data-dir '" +
                                    dataDir + "' --trace " + trace + " " + flags,
                                scratch);
    // The last argument turns parse exceptions off: output that is not JSON gives a discarded
    // value, and the test can then print the output itself.
    game.status = nlohmann::json::parse(game.run.out, nullptr, false);
    game.events = test::ReadTrace(trace);
    return game;
}

size_t Events(const GameRun& game, const std::string& name) {
    size_t count = 0;
    // Each event needs an "event" member, because operator[] on a const json object must not be
    // given a missing key.
    for (const auto& e : game.events) count += e["event"] == name;
    return count;
}

TEST(SavedGame, AReadOnlySaveIsPlayedWithWhatItHolds) {
    SmallMount mount;
    // Mounting can be refused, for instance without privilege, and the test is then skipped rather
    // than failed.
    if (!mount.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
    TempDir scratch;
    ASSERT_EQ(Prefs(mount.Path(), "set BEST_SCORE 1234", scratch).code, 0);
    // Sound is saved off so that the missing sound events prove the setting was read from the
    // read-only save. A game that fell back to defaults would not be told apart by its exit code.
    ASSERT_EQ(Prefs(mount.Path(), "set SETTING_SOUND 0", scratch).code, 0);
    ASSERT_TRUE(mount.MakeReadOnly());

    const GameRun game = PlayOn(mount.Path(), "--frames 400", scratch);
    EXPECT_EQ(game.run.code, 0);
    EXPECT_EQ(game.status["best"], 1234);
    EXPECT_EQ(Events(game, "bgm") + Events(game, "sound"), 0u) << "the sound was saved off";
    EXPECT_EQ(Lines(game.run.err, "read-only"), 1u) << game.run.err;
    EXPECT_EQ(Lines(game.run.err, "prefs.sqlite3"), 1u) << game.run.err;
    // One event in 400 frames: the failure is noted once and not again at each attempt to save.
    EXPECT_EQ(Events(game, "saveFailed"), 1u);
    EXPECT_EQ(Prefs(mount.Path(), "get BEST_SCORE", scratch).out, "1234\n");
}

TEST(SavedGame, AFullDiskKeepsTheGameGoingAndLosesNothingSaved) {
    SmallMount mount("400k");
    if (!mount.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
    TempDir scratch;
    ASSERT_EQ(Prefs(mount.Path(), "set BEST_SCORE 3", scratch).code, 0);
    // The disk fills up to the last byte.
    {
        std::ofstream filler(mount.Path() + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        // The stream itself is the condition, so the loop runs until a write fails for want of
        // space. The block then closes the file before the game starts.
        while (filler.write(block.data(), block.size())) {
        }
    }
    // The seed fixes the level, so the bot can be relied on to beat the saved 3 and give the game
    // a new best score that it has no room to save.
    const GameRun game = PlayOn(mount.Path(), "--autoplay human --until-gameover --seed 2", scratch);
    EXPECT_EQ(game.run.code, 0) << game.run.err;
    ASSERT_TRUE(game.status.is_object()) << game.run.out;
    EXPECT_EQ(game.status["exit"], "gameover");
    EXPECT_GT(game.status["best"].get<int>(), 3) << "shown though it cannot be kept";
    // With no room even for the log's index the save is read as it is, which is said once.
    EXPECT_EQ(Lines(game.run.err, "cannot be written"), 1u) << game.run.err;
    EXPECT_EQ(Lines(game.run.err, "prefs.sqlite3"), 1u) << game.run.err;
    EXPECT_EQ(Events(game, "saveFailed"), 1u);
    // Space is freed first so that the tool can open the store normally. It then has to find the
    // old 3, not a half-written new score.
    fs::remove(mount.Path() + "/filler");
    EXPECT_EQ(Prefs(mount.Path(), "get BEST_SCORE", scratch).out, "3\n");
}

TEST(SavedGame, AStoreLockedByAnotherProcessNeverHoldsUpTheGameNorLosesThePlay) {
    TempDir scratch;
    TempDir dir;
    ASSERT_EQ(Prefs(dir.Path(), "set BEST_SCORE 3", scratch).code, 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.sqlite3").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // The lock is held from before the game starts until after it exits, so neither the saves
    // during play nor the last one at exit can get through.
    const GameRun game = PlayOn(dir.Path(), "--autoplay human --until-gameover --seed 2", scratch);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(game.run.code, 0) << game.run.err;
    ASSERT_TRUE(game.status.is_object()) << game.run.out;
    EXPECT_EQ(game.status["exit"], "gameover");
    // Kept for the second run, which has to show exactly this score.
    const int best = game.status["best"].get<int>();
    ASSERT_GT(best, 3) << "the bot beats 3 on this level";
    // Shown all along, said once (at exit, as the lock outlasts this short run), and what the
    // exit could not write (the best score, the leaderboard) kept beside the store.
    EXPECT_EQ(Lines(game.run.err, "cannot save"), 1u) << game.run.err;
    EXPECT_EQ(Lines(game.run.err, "lost"), 0u) << game.run.err;
    EXPECT_EQ(Lines(game.run.err, "applied at next start"), 2u) << game.run.err;
    // The comma is part of the pattern: without it "prefs.sqlite3.pending" would also match the
    // line about pending-scores and the count would be 2.
    EXPECT_EQ(Lines(game.run.err, "prefs.sqlite3.pending,"), 1u) << game.run.err;
    EXPECT_EQ(Lines(game.run.err, "prefs.sqlite3.pending-scores,"), 1u) << game.run.err;
    EXPECT_EQ(Prefs(dir.Path(), "get BEST_SCORE", scratch).out, "3\n") << "not in the file yet";

    // The next start writes it all in, and shows it.
    const GameRun next = PlayOn(dir.Path(), "--frames 30", scratch);
    EXPECT_EQ(next.run.code, 0) << next.run.err;
    EXPECT_EQ(next.status["best"], best);
    EXPECT_EQ(Prefs(dir.Path(), "get BEST_SCORE", scratch).out, std::to_string(best) + "\n");
    // The side files have to go once they are applied, or a later start would apply the same play
    // again.
    EXPECT_FALSE(fs::exists(dir.File("prefs.sqlite3.pending")));
    EXPECT_FALSE(fs::exists(dir.File("prefs.sqlite3.pending-scores")));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("prefs.sqlite3").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT MAX(score) FROM leaderboard", -1, &q, nullptr),
              SQLITE_OK);
    // MAX gives a row even for an empty table, with a null that reads as 0, so it is the
    // comparison below that proves the score was stored.
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int64(q, 0), best) << "the play's score is on the local board";
    // The statement is finalized first, because sqlite3_close refuses to close a connection that
    // still has one.
    sqlite3_finalize(q);
    sqlite3_close(db);
}

}  // namespace
}  // namespace fc
