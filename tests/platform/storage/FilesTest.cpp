/*
 * Runs the file helpers on real temporary folders: replacing files whole, writing through links,
 * pipes and devices, making folders, and choosing the data folder. The first fixture gives each
 * test a folder of its own, and the second also moves XDG_DATA_HOME to a private root, so that the
 * default data folder can be tried without touching the user's. The chosen data folder is
 * remembered for the whole process, so a change to the environment takes effect only once
 * SetDataDir("") has dropped the remembered one. Results are judged by the bytes, links and
 * entries found on disk, not just by return values.
 */
#include "platform/storage/Files.h"

#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace fc {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_tmp.File(name); }

    test::TempDir m_tmp{"files"};
    // Built from m_tmp, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    const std::string m_dir = m_tmp.Path();
};

TEST_F(FilesTest, WritesReplacesAndReadsBackBytes) {
    const std::string path = Path("shareImage.png");
    // The length is given because the text holds a U+0000: built from the pointer alone, the
    // string would end after 4 bytes instead of 7.
    const std::string first("\x89PNG\0\r\n", 7);
    ASSERT_TRUE(WriteFileAtomic(path, first));
    EXPECT_EQ(ReadFile(path), first);
    ASSERT_TRUE(WriteFileAtomic(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    // An empty file has to read back as an empty string, which is not equal to the nullopt that a
    // missing file gives.
    ASSERT_TRUE(WriteFileAtomic(path, ""));
    EXPECT_EQ(ReadFile(path), "");
    // No temporary is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, LinksStayAndTheFileTheyNameIsReplacedInItsOwnFolder) {
    ASSERT_TRUE(CreateDirectory(Path("elsewhere")));
    const std::string target = Path("elsewhere/dump.json");
    ASSERT_TRUE(WriteFileAtomic(target, "old"));
    ::chmod(target.c_str(), 0600);
    struct Case {
        const char* what;
        std::string link;
        std::string pointsTo;
    };
    // The order counts: "a link to a link" goes through abs.json, which the first case makes.
    // Relative targets are resolved from the folder of the link, not from the working directory of
    // the test.
    const Case cases[] = {
        {"absolute", Path("abs.json"), target},
        {"relative", Path("rel.json"), "elsewhere/dump.json"},
        {"a link to a link", Path("chain.json"), Path("abs.json")},
        {"dangling", Path("new.json"), "elsewhere/made.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_symlink(c.pointsTo, c.link);
        // The case's own name is the content, so bytes left by an earlier case cannot pass for a
        // successful write.
        ASSERT_TRUE(WriteFileAtomic(c.link, c.what));
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(ReadFile(c.link), c.what);
    }
    // The mode 0600 set above must outlive three replacements through links. A new file that took
    // the default mode would open a private file to other users.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Writing through the dangling link makes the file it names. With dump.json that gives the 2
    // entries counted below.
    EXPECT_TRUE(FileExists(Path("elsewhere/made.json")));
    // Temporaries go beside the target, and none stays.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("elsewhere")), fs::directory_iterator()), 2);
    // The link names itself, so following it never reaches a file. The write has to give up and
    // report failure.
    fs::create_symlink("loop", Path("loop"));
    EXPECT_FALSE(WriteFileAtomic(Path("loop"), "x"));
}

TEST_F(FilesTest, AFifoOrADeviceIsWrittenThroughNeverReplaced) {
    const std::string fifo = Path("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // Nobody reading: fails at once instead of waiting for a reader.
    EXPECT_FALSE(WriteFileAtomic(fifo, "x"));
    // O_NONBLOCK lets the reading end open with no writer present. It stays open during the write,
    // and the pipe's buffer holds the bytes until the read below, so no second thread is needed.
    const int readFd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(readFd, 0);
    EXPECT_TRUE(WriteFileAtomic(fifo, "through the pipe"));
    // Zeroed and larger than the 16 bytes expected, so what was read is a terminated string for
    // EXPECT_STREQ.
    char got[64] = {};
    EXPECT_EQ(::read(readFd, got, sizeof got), 16);
    EXPECT_STREQ(got, "through the pipe");
    ::close(readFd);
    EXPECT_TRUE(fs::is_fifo(fifo));

    // Copies of /dev/null and /dev/full, where the test may make device nodes (root).
    struct Device {
        const char* name;
        unsigned minor;
        // Whether the write should succeed: the null device takes any bytes, while the full one
        // refuses them with ENOSPC, an error that must reach the caller as false.
        bool written;
    };
    for (const Device& d : {Device{"null", 3, true}, Device{"full", 7, false}}) {
        SCOPED_TRACE(d.name);
        const std::string node = Path(d.name);
        // Making a device node needs privilege. Without it the case is passed over and the rest of
        // the test still counts.
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, d.minor)) != 0) {
            continue;
        }
        EXPECT_EQ(WriteFileAtomic(node, "bytes"), d.written);
        EXPECT_TRUE(fs::is_character_file(node));
    }
    EXPECT_FALSE(WriteFileAtomic(m_dir, "a folder"));
    EXPECT_TRUE(DirectoryExists(m_dir));
}

TEST_F(FilesTest, ReportsMissingPlacesWithoutTouchingAnything) {
    EXPECT_EQ(ReadFile(Path("missing")), std::nullopt);
    EXPECT_EQ(ReadFile(m_dir), std::nullopt);
    // The missing parent folders are not made on the way, as the next check shows.
    EXPECT_FALSE(WriteFileAtomic(Path("no/such/folder/file"), "x"));
    EXPECT_FALSE(DirectoryExists(Path("no")));
    EXPECT_FALSE(FileExists(m_dir));
    EXPECT_TRUE(DirectoryExists(m_dir));
}

TEST_F(FilesTest, CreatesNestedFolders) {
    const std::string nested = Path("ourgames/a/b");
    ASSERT_TRUE(CreateDirectory(nested));
    EXPECT_TRUE(DirectoryExists(nested));
    EXPECT_TRUE(CreateDirectory(nested)) << "already there is fine";
    ASSERT_TRUE(WriteFileAtomic(nested + "/x.png", "x"));
    EXPECT_TRUE(FileExists(nested + "/x.png"));
    EXPECT_FALSE(CreateDirectory(nested + "/x.png/c")) << "a file is in the way";
}

TEST_F(FilesTest, DataDirIsTheFolderSetWithoutTrailingSeparators) {
    SetDataDir(m_dir + "//");
    EXPECT_EQ(DataDir(), m_dir);
    SetDataDir(m_dir);
    EXPECT_EQ(DataDir(), m_dir);
}

// The default folder under a desktop data root of the test's own: XDG_DATA_HOME is read afresh by
// each DataDir() after SetDataDir(""), which drops the remembered folder.
class DefaultDataDirTest : public testing::Test {
protected:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // remembered folder is dropped after the variable changes, and the old folder is made last, so
    // a test starts with it present but empty.
    DefaultDataDirTest() {
        if (const char* was = ::getenv("XDG_DATA_HOME")) m_savedXdg = was;
        ::setenv("XDG_DATA_HOME", m_root.Path().c_str(), 1);
        SetDataDir("");
        fs::create_directories(m_old);
    }
    // Restores the variable before dropping the remembered folder, so that a later DataDir()
    // cannot lead into m_root, which is deleted right after this body.
    ~DefaultDataDirTest() override {
        if (m_savedXdg) {
            ::setenv("XDG_DATA_HOME", m_savedXdg->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        SetDataDir("");
    }
    // A failed ASSERT_TRUE here leaves only this function: the test is marked failed but goes on.
    static void Put(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(WriteFileAtomic(path.string(), bytes));
    }

    test::TempDir m_root{"xdg"};
    const fs::path m_new = fs::path(m_root.Path()) / "frostclimb";
    // The same name twice, as in root/frostclimb/frostclimb. Being inside m_new, it goes too when
    // m_new is removed.
    const fs::path m_old = m_new / "frostclimb";
    // Empty when the variable was not set at all, which the destructor restores by unsetting it
    // rather than by setting an empty value.
    std::optional<std::string> m_savedXdg;
};

TEST_F(DefaultDataDirTest, FreshUserGetsTheFolderNamedOnce) {
    fs::remove_all(m_new);
    EXPECT_EQ(DataDir(), m_new.string());
    EXPECT_TRUE(DirectoryExists(m_new.string()));
}

// The -wal file can hold commits that are not yet in the database file, so the two have to arrive
// together.
TEST_F(DefaultDataDirTest, OldFolderMovesUpWithEverythingInIt) {
    Put(m_old / "prefs.sqlite3", "store");
    Put(m_old / "prefs.sqlite3-wal", "wal");
    Put(m_old / "shareImage.png", "png");
    Put(m_old / "ourgames" / "icon.png", "icon");

    EXPECT_EQ(DataDir(), m_new.string());
    EXPECT_EQ(ReadFile((m_new / "prefs.sqlite3").string()), "store");
    EXPECT_EQ(ReadFile((m_new / "prefs.sqlite3-wal").string()), "wal");
    EXPECT_EQ(ReadFile((m_new / "shareImage.png").string()), "png");
    EXPECT_EQ(ReadFile((m_new / "ourgames" / "icon.png").string()), "icon");
    EXPECT_FALSE(fs::exists(m_old)) << "the emptied old folder is removed";

    // A second start finds the store in place and moves nothing.
    SetDataDir("");
    EXPECT_EQ(DataDir(), m_new.string());
    EXPECT_EQ(ReadFile((m_new / "prefs.sqlite3").string()), "store");
}

TEST_F(DefaultDataDirTest, ExistingStoreInTheNewFolderKeepsBothUntouched) {
    Put(m_new / "prefs.sqlite3", "new store");
    Put(m_old / "prefs.sqlite3", "old store");

    EXPECT_EQ(DataDir(), m_new.string());
    EXPECT_EQ(ReadFile((m_new / "prefs.sqlite3").string()), "new store");
    EXPECT_EQ(ReadFile((m_old / "prefs.sqlite3").string()), "old store");
}

// The move is all or nothing: one name already taken in the new folder undoes the moves made
// before it, and the old folder, complete again, is the one returned.
TEST_F(DefaultDataDirTest, NameTakenInTheNewFolderPutsEverythingBackAndUsesTheOldFolder) {
    // The journal moves after the other files, so those have already moved when it fails.
    Put(m_old / "prefs.sqlite3", "store");
    Put(m_old / "prefs.sqlite3-wal", "old wal");
    Put(m_old / "shareImage.png", "png");
    Put(m_old / "ourgames" / "icon.png", "icon");
    Put(m_new / "prefs.sqlite3-wal", "stray wal");

    EXPECT_EQ(DataDir(), m_old.string());
    EXPECT_EQ(ReadFile((m_old / "prefs.sqlite3").string()), "store");
    EXPECT_EQ(ReadFile((m_old / "prefs.sqlite3-wal").string()), "old wal");
    EXPECT_EQ(ReadFile((m_old / "shareImage.png").string()), "png");
    EXPECT_EQ(ReadFile((m_old / "ourgames" / "icon.png").string()), "icon");
    // The file that was in the way is neither overwritten nor carried off by the undoing.
    EXPECT_EQ(ReadFile((m_new / "prefs.sqlite3-wal").string()), "stray wal");
    EXPECT_FALSE(fs::exists(m_new / "prefs.sqlite3"));
    EXPECT_FALSE(fs::exists(m_new / "shareImage.png"));
    EXPECT_FALSE(fs::exists(m_new / "ourgames"));
}

}  // namespace
}  // namespace fc
