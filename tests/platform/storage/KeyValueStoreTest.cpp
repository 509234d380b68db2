/*
 * Checks that the store keeps exact bytes and whole commits, whatever happens to its process or
 * its file. Some tests open several stores on one folder and compare what each of them sees. The
 * crash test forks a writer that stamps its entries with the commit's number and reports finished
 * commits through a pipe; the parent kills it, reopens the store and compares the stamp found with
 * the last report. The damage test puts broken bytes where the database belongs and expects them
 * to be set aside and a working empty store to take their place.
 */
#include "platform/storage/KeyValueStore.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace fc {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// The stream is a temporary, so the file is flushed and closed by the end of the statement and can
// be opened by a store at once.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A file that cannot be opened gives an empty string, so a comparison with non-empty bytes also
// proves that the file is there.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives bare names without the folder, in the unspecified order of the directory iterator.
std::vector<std::string> FilesStartingWith(const std::string& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix)) {
            names.push_back(name);
        }
    }
    return names;
}

// Keys and values as the saved data makes them: hashed names decoded with U+FFFD and controls.
const std::vector<std::pair<std::string, std::string>> AWKWARD_ENTRIES = {
    {"plain", "value"},
    {std::string("nul\0inside", 10), std::string("\0\0", 2)},
    {std::string("nul\0", 4), "key ends in U+0000"},
    {"nul", "shorter key, same prefix"},
    {"\x01\x1F\x7F\t\n\r", "\x02\x1B[0m"},
    {"w\xEF\xBF\xBD\xD6\x8CI\xEF\xBF\xBD", "\xEF\xBF\xBD"},
    {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4", "empty value next"},
    {"empty", ""},
};

TEST(KeyValueStore, KeepsAwkwardKeysAndValuesExactly) {
    TempDir dir;
    {
        // This store is closed at the end of the block, so the checks after it read what reached
        // the file and not pending changes in memory.
        auto store = KeyValueStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        for (const auto& [key, value] : AWKWARD_ENTRIES) {
            store->SetString(key, value);
        }
        ASSERT_TRUE(store->Commit());
    }
    auto store = KeyValueStore::Open(dir.Path());
    ASSERT_NE(store, nullptr);
    for (const auto& [key, value] : AWKWARD_ENTRIES) {
        EXPECT_TRUE(store->HasKey(key));
        EXPECT_EQ(store->GetString(key), value) << testing::PrintToString(key);
    }
    // The saved key ends in U+0000. This one has U+FFFD in that place and would be found if the
    // store had replaced the character.
    EXPECT_FALSE(store->HasKey("nul\xEF\xBF\xBD"));
    auto expected = AWKWARD_ENTRIES;
    // All() is expected in byte order, which is how std::string compares: "nul" comes before "nul"
    // with U+0000, and that before the longer "nul\0inside".
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(store->All(), expected);
}

TEST(KeyValueStore, OtherStoresSeeOnlyCommittedChanges) {
    TempDir dir;
    auto writer = KeyValueStore::Open(dir.Path());
    auto reader = KeyValueStore::Open(dir.Path());
    ASSERT_NE(writer, nullptr);
    ASSERT_NE(reader, nullptr);
    writer->SetString("kept", "1");
    writer->SetString("removed", "2");
    ASSERT_TRUE(writer->Commit());

    writer->SetString("kept", "changed");
    writer->SetString("added", "3");
    writer->DeleteKey("removed");
    // The writer sees its own pending changes laid over the saved entries, deletions included,
    // while the reader still has the first commit.
    EXPECT_EQ(writer->GetString("kept"), "changed");
    EXPECT_EQ(writer->GetString("removed"), std::nullopt);
    EXPECT_EQ(writer->Keys(), (std::vector<std::string>{"added", "kept"}));
    EXPECT_EQ(reader->GetString("kept"), "1");
    EXPECT_EQ(reader->GetString("added"), std::nullopt);
    EXPECT_EQ(reader->Keys(), (std::vector<std::string>{"kept", "removed"}));

    ASSERT_TRUE(writer->Commit());
    EXPECT_FALSE(writer->HasPendingChanges());
    EXPECT_EQ(reader->All(), (std::vector<std::pair<std::string, std::string>>{
                                 {"added", "3"}, {"kept", "changed"}}));

    writer->SetString("dropped", "never committed");
    // Destroying a store drops its pending changes instead of committing them.
    writer.reset();
    EXPECT_FALSE(reader->HasKey("dropped"));
}

// Writes commits 1, 2, 3, ... of one round until killed, reporting each finished commit.
[[noreturn]] void RunWriter(const std::string& dir, int round, int reportFd) {
    auto store = KeyValueStore::Open(dir);
    if (!store) {
        // The child is a copy of the test process, so it leaves by _exit, which skips exit
        // handlers and does not flush output buffers inherited from the parent. The codes 2, 3 and
        // 4 tell which step failed.
        _exit(2);
    }
    for (int commit = 1; commit < 1000000; ++commit) {
        const std::string stamp = std::to_string(round) + ":" + std::to_string(commit);
        // Four entries get the same stamp in one commit, so a commit that was saved in part would
        // show as entries that disagree.
        for (const char* key : {"k0", "k1", "k2", "k3"}) {
            store->SetString(key, stamp + std::string("\0\xEF\xBF\xBD", 4) + key);
        }
        // The key comes and goes with the parity of the commit, so deletions are tested for
        // wholeness along with writes.
        if (commit % 2 == 1) {
            store->SetString("odd", stamp);
        } else {
            store->DeleteKey("odd");
        }
        if (!store->Commit()) {
            _exit(3);
        }
        // Sent only after Commit() has succeeded, so a number in the pipe stands for a finished
        // commit. A write as small as an int goes into a pipe whole.
        if (::write(reportFd, &commit, sizeof commit) != sizeof commit) {
            _exit(4);
        }
    }
    _exit(0);
}

// Names one commit of one round. Both numbers start at 1 in the writer, so 0:0 stands for a store
// with no commit yet.
struct Stamp {
    int round = 0;
    int commit = 0;
    bool operator==(const Stamp&) const = default;
};

// The one commit that every entry of the store belongs to; fails the test when entries differ.
Stamp ReadConsistentStamp(const KeyValueStore& store) {
    const auto k0 = store.GetString("k0");
    if (!k0) {
        EXPECT_TRUE(store.Keys().empty());
        return {};
    }
    Stamp stamp;
    // The scan ends at the U+0000 behind the stamp, so "3:17" followed by the awkward bytes gives
    // round 3, commit 17. The full value, those bytes included, is compared below.
    EXPECT_EQ(std::sscanf(k0->c_str(), "%d:%d", &stamp.round, &stamp.commit), 2);
    const std::string text = std::to_string(stamp.round) + ":" + std::to_string(stamp.commit);
    for (const char* key : {"k0", "k1", "k2", "k3"}) {
        EXPECT_EQ(store.GetString(key), text + std::string("\0\xEF\xBF\xBD", 4) + key);
    }
    EXPECT_EQ(store.GetString("odd"),
              stamp.commit % 2 == 1 ? std::optional<std::string>(text) : std::nullopt);
    return stamp;
}

TEST(KeyValueStore, WriterKilledAtAnyMomentLeavesOneWholeCommit) {
    TempDir dir;
    // A fixed seed repeats the same waits in each run of the test, though the moment of the kill
    // still depends on scheduling.
    std::mt19937 random(20240611);
    Stamp previous;
    // The folder is shared by the rounds, so each writer also has to open whatever the killed one
    // before it left behind.
    for (int round = 1; round <= 200; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            RunWriter(dir.Path(), round, pipeFds[1]);
        }
        ::close(pipeFds[1]);

        // Kill during open, or after a few commits, then at a random point of the next one.
        const int waitCommits = std::uniform_int_distribution(0, 4)(random);
        int reported = 0;
        int commit = 0;
        while (reported < waitCommits &&
               ::read(pipeFds[0], &commit, sizeof commit) == sizeof commit) {
            reported = commit;
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution(0, 3000)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
        // Takes the reports sent between the last read and the kill. The loop ends because the
        // parent closed its own writing end and the child is dead, which makes the read return 0.
        while (::read(pipeFds[0], &commit, sizeof commit) == sizeof commit) {
            reported = commit;
        }
        ::close(pipeFds[0]);

        auto store = KeyValueStore::Open(dir.Path());
        ASSERT_NE(store, nullptr) << "round " << round;
        const Stamp now = ReadConsistentStamp(*store);
        // In round 5 this allows the stamp that round 4 left, or 5:1 if the kill came between the
        // commit and its report.
        if (reported == 0) {
            // Killed before its first commit was confirmed: that commit may or may not be in.
            EXPECT_TRUE(now == previous || now == (Stamp{round, 1})) << "round " << round;
        } else {
            // The commit being written when it died may be in; confirmed ones must be.
            EXPECT_EQ(now.round, round);
            // With 7 reported, 7 or 8 may be found: 6 would be a lost commit, and 9 cannot have
            // begun before 8 was reported.
            EXPECT_TRUE(now.commit == reported || now.commit == reported + 1)
                << "round " << round << ": reported " << reported << ", found " << now.commit;
        }
        // The checks in ReadConsistentStamp do not end the test, and later rounds would compare
        // against a wrong stamp.
        if (HasFailure()) {
            return;
        }
        previous = now;
    }
    // A log left by a killed writer is normal and must not be taken for damage.
    EXPECT_TRUE(FilesStartingWith(dir.Path(), "prefs.sqlite3.corrupt").empty());
}

TEST(KeyValueStore, SetsAsideAnUnreadableFileAndStartsAfresh) {
    std::string healthy;
    {
        TempDir source;
        auto store = KeyValueStore::Open(source.Path());
        ASSERT_NE(store, nullptr);
        // 200 values of 100 bytes come to 20000 bytes, so the cuts at 8192 and at 4096 + 5000 =
        // 9096 below fall inside the file.
        for (int i = 0; i < 200; ++i) {
            store->SetString("key" + std::to_string(i), std::string(100, 'v'));
        }
        ASSERT_TRUE(store->Commit());
        // Closed before the file is read, because closing the last connection moves what is in the
        // log into the database file.
        store.reset();
        healthy = ReadBytes(source.File(KeyValueStore::FILE_NAME));
        ASSERT_GT(healthy.size(), 8192u);
    }
    std::mt19937 random(7);
    std::string garbage(5000, '\0');
    for (char& c : garbage) {
        c = static_cast<char>(random());
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", garbage},
        {"text file", "not a database\n"},
        {"header only", healthy.substr(0, 100)},
        {"cut after the first pages", healthy.substr(0, 8192)},
        {"pages overwritten", healthy.substr(0, 4096) + garbage + healthy.substr(4096 + 5000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.File(KeyValueStore::FILE_NAME);
        WriteBytes(path, c.bytes);
        // Left behind, a log of the damaged file would lie beside the new database under the name
        // that belongs to its own log.
        WriteBytes(path + "-wal", "stale log");

        testing::internal::CaptureStderr();
        auto store = KeyValueStore::Open(dir.Path());
        const std::string message = testing::internal::GetCapturedStderr();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;

        // The damaged file and its log are kept as they were, for rescue.
        std::vector<std::string> aside;
        for (const auto& name : FilesStartingWith(dir.Path(), "prefs.sqlite3.corrupt-")) {
            // Side files share the prefix, so they are left out to count one set-aside database.
            // Its log is checked by name below.
            if (!name.ends_with("-wal") && !name.ends_with("-shm")) {
                aside.push_back(dir.File(name));
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(ReadBytes(aside[0]), c.bytes);
        EXPECT_EQ(ReadBytes(aside[0] + "-wal"), "stale log");

        EXPECT_TRUE(store->Keys().empty());
        store->SetString("BEST_SCORE", "12");
        ASSERT_TRUE(store->Commit());
        // Closing and opening again shows that the replacement is a lasting store, not one that
        // works only until it is closed.
        store.reset();
        store = KeyValueStore::Open(dir.Path());
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->GetString("BEST_SCORE"), "12");
    }
}

// The path names a regular file, so no store can be made below it. Open() has to return null with
// a message and leave the file's byte alone.
TEST(KeyValueStore, ReportsAFolderThatCannotHoldAStore) {
    TempDir dir;
    const std::string notAFolder = dir.File("file");
    WriteBytes(notAFolder, "x");
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeyValueStore::Open(notAFolder), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ReadBytes(notAFolder), "x");
}

}  // namespace
}  // namespace fc
