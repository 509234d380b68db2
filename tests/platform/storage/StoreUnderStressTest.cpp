// The saved data when something else gets in the way: a held lock, a full disk, a read-only
// mount, a damaged table, a folder name that looks like a URI.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include "platform/sdk/LocalLeaderboard.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/PendingJournal.h"
#include "tests/platform/storage/SmallMount.h"
#include "tests/support/TempDir.h"

namespace fc {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using test::SmallMount;
using test::TempDir;

// A file that cannot be opened reads as an empty string, so tests that care whether it exists ask
// that separately.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Counts the lines that contain the given text. An empty text is found in every line, so
// Lines(said, "") is the number of lines said in total. "a\nb\n" gives 2: the lines start at 0 and
// 2, and the next start, 4, is the size.
size_t Lines(const std::string& text, const std::string& containing) {
    size_t count = 0;
    for (size_t start = 0; start < text.size();) {
        // Without a final newline find returns npos; the minimum turns that into the end of the
        // text, so the last line is counted too.
        const size_t end = std::min(text.find('\n', start), text.size());
        if (text.substr(start, end - start).find(containing) != std::string::npos) ++count;
        start = end + 1;
    }
    return count;
}

// A connection of another writer, as another process would hold it.
class OtherWriter final {
public:
    // No CREATE flag: the file must exist already, so tests open this only after a store or board
    // has made it.
    explicit OtherWriter(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
    }
    // Closing also rolls back a transaction left open, which frees the lock.
    ~OtherWriter() { sqlite3_close_v2(m_db); }
    // Tests assert this result on BEGIN IMMEDIATE, because without the lock they would pass or
    // fail for the wrong reason.
    bool Exec(const char* sql) {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* m_db = nullptr;
};

// Fills the file system of `dir` to the last byte; returns the filler's path.
std::string FillUp(const std::string& dir) {
    const std::string filler = dir + "/filler";
    const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'f');
    // Whole blocks go first for speed, until a write fails.
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    // Single bytes then use up what was too small for a whole block.
    while (::write(fd, block.data(), 1) > 0) {
    }
    ::close(fd);
    // Removing this file is how a test gives the space back.
    return filler;
}

TEST(StoreUnderStress, ALockHeldElsewhereNeverMakesACommitWait) {
    TempDir dir;
    auto store = KeyValueStore::Open(dir.Path());
    ASSERT_NE(store, nullptr);
    store->SetString("BEST_SCORE", "10");
    // Saved before the lock is taken, so the file exists for the other writer and the later
    // failure can come only from the lock.
    ASSERT_TRUE(store->Commit());

    OtherWriter other(store->Path());
    // This takes the write lock and holds it, with nothing written, until the ROLLBACK below.
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    testing::internal::CaptureStderr();
    const auto start = Clock::now();
    store->SetString("BEST_SCORE", "1234");
    const bool written = store->Commit();
    store->SetString("SETTING_SOUND", "0");
    store->Commit();
    // The fault was a wait of five seconds for each.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
    // False means not written yet, not lost: the change stays pending and reads already return the
    // new value.
    EXPECT_FALSE(written);
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetString("BEST_SCORE"), "1234");
    // The wait of 1500 ms outlasts the second after which the lock is reported, so the message is
    // due before the capture ends.
    EXPECT_FALSE(store->Flush(std::chrono::milliseconds(1500)));

    // Held past a second, the lock is said once; released, the thread writes it all.
    ASSERT_TRUE(other.Exec("ROLLBACK"));
    EXPECT_TRUE(store->Flush(std::chrono::seconds(5)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said, "cannot save"), 1u) << said;
    // The empty text matches each line, so the one warning must also be all that was said.
    EXPECT_EQ(Lines(said, ""), 1u) << said;

    // A second store shows what the file holds, not what the first one keeps in memory.
    auto reader = KeyValueStore::Open(dir.Path());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->GetString("BEST_SCORE"), "1234");
    EXPECT_EQ(reader->GetString("SETTING_SOUND"), "0");
}

TEST(StoreUnderStress, TheRetryThreadWritesOnItsOwnOnceTheLockGoes) {
    TempDir dir;
    auto store = KeyValueStore::Open(dir.Path());
    ASSERT_NE(store, nullptr);
    {
        OtherWriter other(store->Path());
        ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
        store->SetString("BEST_SCORE", "77");
        EXPECT_FALSE(store->Commit());
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }
    // Nobody calls the store again: the write happens behind the game's back.
    std::optional<std::string> seen;
    // Polls for at most 250 * 20 ms = 5 s of sleep and stops as soon as the value shows. An empty
    // optional is unequal to "77", so the loop starts.
    for (int i = 0; i < 250 && seen != "77"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // A new reader each round looks at the file afresh and leaves the store under test alone.
        auto reader = KeyValueStore::OpenForReading(dir.Path(), nullptr);
        if (reader) seen = reader->GetString("BEST_SCORE");
    }
    EXPECT_EQ(seen, "77");
    EXPECT_FALSE(store->HasPendingChanges());
}

TEST(StoreUnderStress, AFullDiskKeepsTheBestScoreAndSaysSoOnce) {
    SmallMount mount;
    if (!mount.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
    auto store = KeyValueStore::Open(mount.Path());
    ASSERT_NE(store, nullptr);
    store->SetString("BEST_SCORE", "10");
    ASSERT_TRUE(store->Commit());

    const std::string filler = FillUp(mount.Path());
    testing::internal::CaptureStderr();
    // Bigger than anything the log has room for already.
    const std::string best = "1234" + std::string(64 * 1024, '!');
    store->SetString("BEST_SCORE", best);
    EXPECT_FALSE(store->Commit());
    store->SetString("SETTING_SOUND", "0");
    // The second failure is what gives the warning a chance to be repeated; the counts below show
    // that it is not.
    EXPECT_FALSE(store->Commit());
    EXPECT_EQ(store->GetString("BEST_SCORE"), best);
    EXPECT_FALSE(store->Flush(std::chrono::milliseconds(300)));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said, "cannot save"), 1u) << said;
    EXPECT_EQ(Lines(said, ""), 1u) << said;

    // Room again: nothing was dropped.
    fs::remove(filler);
    EXPECT_TRUE(store->Flush(std::chrono::seconds(5)));
    // The store is closed before it is opened again, so the values checked next must come from the
    // disk.
    store.reset();
    store = KeyValueStore::Open(mount.Path());
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetString("BEST_SCORE"), best);
    EXPECT_EQ(store->GetString("SETTING_SOUND"), "0");
}

TEST(StoreUnderStress, ACommitLostAtExitIsSaid) {
    SmallMount mount;
    if (!mount.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
    auto store = KeyValueStore::Open(mount.Path());
    ASSERT_NE(store, nullptr);
    store->SetString("BEST_SCORE", "10");
    ASSERT_TRUE(store->Commit());
    // The space is not given back, so the store finds the disk still full when it closes.
    FillUp(mount.Path());
    testing::internal::CaptureStderr();
    store->SetString("BEST_SCORE", std::string(64 * 1024, '9'));
    store->Commit();
    // The store is destroyed inside the capture, because the loss is reported as it closes.
    store.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said, "cannot save"), 1u) << said;
    EXPECT_EQ(Lines(said, "lost"), 1u) << said;
}

// The journal's lines as Append writes them.
std::string JournalLines(const std::vector<PendingJournal::Entry>& entries) {
    // The real Append writes the lines into a scratch file, so the tests follow its format without
    // spelling it out.
    TempDir scratch;
    std::string error;
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(PendingJournal(scratch.File("lines")).Append(entries, &error)) << error;
    return ReadBytes(scratch.File("lines"));
}

// A line damaged in its middle, then the first half of one the crash cut short.
std::string DamagedAndTornLines() {
    std::string damaged = JournalLines({{"set", "BEST_SCORE", "999999"}});
    // The middle byte becomes 'a', or 'b' if it was 'a' already, so it is sure to differ.
    damaged[damaged.size() / 2] = damaged[damaged.size() / 2] == 'a' ? 'b' : 'a';
    const std::string torn = JournalLines({{"set", "BEST_SCORE", "5"}});
    // The order matters. The good line "extra" comes after the damaged one, so a reader that gives
    // up at the first bad line would miss it. The torn line has no newline and so must come last.
    // A reader should count two damaged lines and take neither 999999 nor 5 as the best score.
    return damaged + JournalLines({{"set", "extra", "yes"}}) + torn.substr(0, torn.size() / 2);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(StoreUnderStress, WhatALockHeldPastExitKeepsBackIsWrittenAtTheNextStart) {
    TempDir dir;
    const std::string file = dir.File(KeyValueStore::FILE_NAME);
    const std::string journal = KeyValueStore::JournalPath(file);
    {
        auto store = KeyValueStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        store->SetString("BEST_SCORE", "10");
        // This key is there to be deleted later, so the journal has to carry a deletion as well as
        // new values.
        store->SetString("old", "gone next");
        ASSERT_TRUE(store->Commit());
    }
    OtherWriter other(file);
    ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
    testing::internal::CaptureStderr();
    {
        // The store has to open although the other connection holds the write lock.
        auto store = KeyValueStore::Open(dir.Path());
        store->SetString("BEST_SCORE", "250");
        store->SetString("SETTING_SOUND", "0");
        store->DeleteKey("old");
        EXPECT_FALSE(store->Commit());
    }
    // The three changes are two values set and one key deleted.
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said, "3 changes"), 1u) << said;
    EXPECT_EQ(Lines(said, "kept in " + journal + ", applied at next start"), 1u) << said;
    EXPECT_EQ(Lines(said, "lost"), 0u) << said;
    ASSERT_TRUE(fs::exists(journal));
    // The store's own lines come first and the broken ones after them, so one journal tests both.
    const std::string kept = ReadBytes(journal) + DamagedAndTornLines();
    // 250 replaces the 10 in the database, "old" is gone, and "extra" comes from the good line
    // among the broken ones. The list is in byte order, with capitals before small letters.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"BEST_SCORE", "250"}, {"SETTING_SOUND", "0"}, {"extra", "yes"}};

    // Started again with the lock still held: read at once, written once the lock goes.
    WriteBytes(journal, kept);
    testing::internal::CaptureStderr();
    {
        auto store = KeyValueStore::Open(dir.Path());
        // The lock is still held, so the database has the old values; the store must already show
        // the journal's changes on top of them.
        EXPECT_EQ(store->All(), expected);
        EXPECT_TRUE(fs::exists(journal)) << "not written yet";
        ASSERT_TRUE(other.Exec("ROLLBACK"));
        EXPECT_TRUE(store->Flush(std::chrono::seconds(5)));
        // The journal may go only once its changes are in the database, hence the check before the
        // lock was released and this one after the flush.
        EXPECT_FALSE(fs::exists(journal));
    }
    said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said, "2 damaged lines of " + journal + " skipped"), 1u) << said;
    std::string problem;
    // A separate reader confirms that the changes reached the file.
    EXPECT_EQ(KeyValueStore::OpenForReading(dir.Path(), &problem)->All(), expected) << problem;

    // Applied twice (a crash before the journal went): the same.
    for (int round = 0; round < 2; ++round) {
        // The database already holds these changes, so applying them again must alter nothing.
        WriteBytes(journal, kept);
        testing::internal::CaptureStderr();
        // The store is a temporary and is closed by the end of this statement, before the journal
        // is looked for.
        EXPECT_EQ(KeyValueStore::Open(dir.Path())->All(), expected);
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(fs::exists(journal));
    }
}

TEST(StoreUnderStress, LeaderboardScoresKeptAtExitAreWrittenAtTheNextStart) {
    TempDir dir;
    const std::string file = dir.File(KeyValueStore::FILE_NAME);
    const std::string journal = file + ".pending-scores";
    // Two scores of one player on board-1, the lower one dated later, and one on board-2. The
    // broken lines bring along a good "set" line, which is not a score; it must not be counted as
    // damaged.
    const std::string kept =
        JournalLines({{"score", "board-1", "me", "Me", "300", "2026-12-31T10:00:00Z"},
                      {"score", "board-1", "me", "Me", "120", "2026-12-31T11:00:00Z"},
                      {"score", "board-2", "me", "Me", "7", "2026-12-31T12:00:00Z"}}) +
        DamagedAndTornLines();
    // The second round replays the same journal onto a board that already has its scores.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        WriteBytes(journal, kept);
        testing::internal::CaptureStderr();
        // The constructor alone must apply the journal: the messages and the missing file are
        // checked before any other call.
        LocalLeaderboard board(file, "me", "Me");
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(said, "2 damaged lines"), 1u) << said;
        EXPECT_FALSE(fs::exists(journal));
        // The best of each board, once.
        const auto top = board.Top("board-1", Leaderboard::Span::AllTime, 10);
        ASSERT_TRUE(top);
        ASSERT_EQ(top->size(), 1u);
        // 300 stays ahead of the later 120: the best score counts, not the latest.
        EXPECT_EQ(top->front().value, 300);
        EXPECT_EQ(board.Count("board-2", Leaderboard::Span::AllTime), 1);
    }
}

TEST(StoreUnderStress, AReadOnlyMountIsReadAndNeverWritten) {
    SmallMount mount;
    if (!mount.Ok()) GTEST_SKIP() << "cannot mount a small file system here";
    {
        auto store = KeyValueStore::Open(mount.Path());
        ASSERT_NE(store, nullptr);
        store->SetString("BEST_SCORE", "1234");
        store->SetString("SETTING_SOUND", "0");
        ASSERT_TRUE(store->Commit());
    }
    // The store above was closed first, because Linux refuses to remount read-only while a file is
    // open for writing.
    ASSERT_TRUE(mount.MakeReadOnly());

    testing::internal::CaptureStderr();
    auto store = KeyValueStore::Open(mount.Path());
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->IsReadOnly());
    EXPECT_EQ(store->GetString("BEST_SCORE"), "1234");
    EXPECT_EQ(store->GetString("SETTING_SOUND"), "0");
    // A change is shown for the run, though it cannot be kept.
    store->SetString("BEST_SCORE", "2000");
    EXPECT_FALSE(store->Commit());
    EXPECT_EQ(store->GetString("BEST_SCORE"), "2000");
    // Closed inside the capture, so a complaint at exit about the unsaved 2000 would be counted as
    // well.
    store.reset();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Lines(said, "read-only"), 1u) << said;
    EXPECT_EQ(Lines(said, ""), 1u) << said;

    std::string problem;
    auto reader = KeyValueStore::OpenForReading(mount.Path(), &problem);
    ASSERT_NE(reader, nullptr) << problem;
    // The file still has 1234; the 2000 lived only in the store's memory.
    EXPECT_EQ(reader->GetString("BEST_SCORE"), "1234");
}

// One wrong shape of the table and the entries, in key order, that must survive its repair.
struct ShapeCase {
    const char* what;
    const char* create;  // the wrongly shaped "prefs" and its rows
    std::vector<std::pair<std::string, std::string>> kept;
};

TEST(StoreUnderStress, AWronglyShapedPrefsTableIsMendedAloneKeepingWhatReads) {
    // Rows are kept if both key and value can be read: the one with a NULL key and the one with a
    // NULL value are dropped while their neighbours stay. A table with other column names yields
    // nothing, and neither does a view, though it has a key and a value column.
    const ShapeCase cases[] = {
        {"other columns", "CREATE TABLE prefs(name TEXT, data TEXT); INSERT INTO prefs VALUES('a', 'b');",
         {}},
        {"no primary key, a duplicate",
         "CREATE TABLE prefs(key TEXT, value TEXT); INSERT INTO prefs VALUES('BEST_SCORE', '5');"
         "INSERT INTO prefs VALUES('SETTING_SOUND', '0'); INSERT INTO prefs VALUES(NULL, 'x');",
         {{"BEST_SCORE", "5"}, {"SETTING_SOUND", "0"}}},
        {"value may be null",
         "CREATE TABLE prefs(key TEXT PRIMARY KEY, value TEXT);"
         "INSERT INTO prefs VALUES('BEST_SCORE', '9'); INSERT INTO prefs VALUES('gone', NULL);",
         {{"BEST_SCORE", "9"}}},
        {"a view", "CREATE VIEW prefs AS SELECT 1 AS key, 2 AS value;", {}},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File(KeyValueStore::FILE_NAME);
        {
            sqlite3* db = nullptr;
            ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
            // The scores table shares the file with prefs and stands for data that the repair must
            // leave alone.
            ASSERT_EQ(sqlite3_exec(db,
                                   "CREATE TABLE scores(board TEXT, score INTEGER);"
                                   "INSERT INTO scores VALUES('main', 321);",
                                   nullptr, nullptr, nullptr),
                      SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(db, c.create, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(db);
        }

        testing::internal::CaptureStderr();
        auto store = KeyValueStore::Open(dir.Path());
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(Lines(said, "prefs table"), 1u) << said;
        // No file named ".corrupt" may appear: the table is mended in place, not the whole
        // database set aside.
        for (const auto& entry : fs::directory_iterator(dir.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".corrupt"), std::string::npos);
        EXPECT_EQ(store->All(), c.kept);
        // Saving shows that the mended table also takes new values, not just that it reads.
        store->SetString("BEST_SCORE", "42");
        ASSERT_TRUE(store->Commit());
        store.reset();

        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT score FROM scores", -1, &q, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        // The score survived both the repair and the commit after it.
        EXPECT_EQ(sqlite3_column_int(q, 0), 321);
        sqlite3_finalize(q);
        sqlite3_close(db);
        store = KeyValueStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetString("BEST_SCORE"), "42");
    }
}

TEST(StoreUnderStress, OpeningAndSavingWhatIsThereWriteNothing) {
    TempDir dir;
    {
        auto store = KeyValueStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        store->SetString("BEST_SCORE", "1234");
        ASSERT_TRUE(store->Commit());
    }
    const std::string path = dir.File(KeyValueStore::FILE_NAME);
    // Taken after the first store has closed, so its own writes are part of the snapshot.
    const std::string before = ReadBytes(path);
    auto store = KeyValueStore::Open(dir.Path());
    ASSERT_NE(store, nullptr);
    store->SetString("BEST_SCORE", "1234");
    // Setting a value equal to the stored one must not count as a change, and the commit that
    // follows succeeds with nothing to do.
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_TRUE(store->Commit());
    std::error_code ec;
    // Checked while the store is open. With an error code file_size returns the largest value for
    // a missing file, so this asks for a -wal file that exists and is empty.
    EXPECT_EQ(fs::file_size(path + "-wal", ec), 0u);
    store.reset();
    // Compared again after closing, when SQLite may copy the log into the main file.
    EXPECT_EQ(ReadBytes(path), before);
}

TEST(StoreUnderStress, AFolderNamedLikeAUriIsAFolder) {
    TempDir dir;
    const fs::path cwd = fs::current_path();
    // The path has to begin with "file:" to look like a URI, so it must be relative to the current
    // folder. That folder belongs to the whole process and is put back at the end.
    fs::current_path(dir.Path());
    // With x present, a path taken as a URI would point into a real folder, and the last checks
    // can tell the two readings apart.
    fs::create_directory("x");
    {
        // Read as a URI, this would be the file x/prefs.sqlite3 opened read-only.
        auto store = KeyValueStore::Open("file:x?mode=ro");
        ASSERT_NE(store, nullptr);
        store->SetString("k", "v");
        EXPECT_TRUE(store->Commit());
    }
    // The whole text, question mark included, must be the folder's name on disk.
    EXPECT_TRUE(fs::is_regular_file("file:x?mode=ro/prefs.sqlite3"));
    EXPECT_FALSE(fs::exists("x/prefs.sqlite3"));
    fs::current_path(cwd);
}

TEST(StoreUnderStress, ALockedLeaderboardKeepsTheScoreAndWritesItLater) {
    TempDir dir;
    const std::string path = dir.File(KeyValueStore::FILE_NAME);
    LocalLeaderboard board(path, "me", "Me");
    // Saved without a lock, so the file exists for the other writer and the player already has a
    // score of 10.
    ASSERT_TRUE(board.Submit("main", "me", "Me", 10));
    {
        OtherWriter other(path);
        ASSERT_TRUE(other.Exec("BEGIN IMMEDIATE"));
        testing::internal::CaptureStderr();
        const auto start = Clock::now();
        // True although the lock is held: the board has taken the score and writes it later,
        // without making the caller wait.
        EXPECT_TRUE(board.Submit("main", "me", "Me", 50));
        EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
        testing::internal::GetCapturedStderr();
        ASSERT_TRUE(other.Exec("ROLLBACK"));
    }
    std::optional<Leaderboard::Score> own;
    // Waits up to 250 * 20 ms = 5 s of sleep for the score of 50. An empty answer or the old 10
    // only means to look again.
    for (int i = 0; i < 250 && (!own || own->value != 50); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        own = board.Standing("main", "me", Leaderboard::Span::AllTime);
    }
    ASSERT_TRUE(own);
    EXPECT_EQ(own->value, 50);
}

}  // namespace
}  // namespace fc
