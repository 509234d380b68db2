/*
 * Exercises the file helpers on real folders and checks how DataDir() picks its folder. The plain
 * tests work inside one temporary folder, while the default-folder tests point XDG_DATA_HOME at a
 * temporary root and lay out old and new folders there. SetDataDir("") forgets the remembered
 * folder, so the next DataDir() call resolves it again and does any move. That state and the
 * environment belong to the whole process, so a test has to set up its folders before it calls
 * DataDir().
 */
#include "platform/storage/Files.h"

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace fc {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_tmp.File(name); }

    test::TempDir m_tmp{"files"};
    // Must stay below m_tmp: members are initialised in declaration order, and this one reads the
    // temporary folder's path.
    const std::string m_dir = m_tmp.Path();
};

TEST_F(FilesTest, WritesReplacesAndReadsBackBytes) {
    const std::string path = Path("shareImage.png");
    // The length is given because the bytes include a NUL, where the conversion from a plain
    // literal would stop: 0x89, P, N, G, NUL, CR and LF make 7.
    const std::string first("\x89PNG\0\r\n", 7);
    ASSERT_TRUE(WriteFileAtomic(path, first));
    EXPECT_EQ(ReadFile(path), first);
    ASSERT_TRUE(WriteFileAtomic(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    // Empty content is a valid write. It reads back as an empty string, which differs from the
    // nullopt of a missing file.
    ASSERT_TRUE(WriteFileAtomic(path, ""));
    EXPECT_EQ(ReadFile(path), "");
    // No temporary is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, ReportsMissingPlacesWithoutTouchingAnything) {
    EXPECT_EQ(ReadFile(Path("missing")), std::nullopt);
    // A folder counts as missing to the file calls: reading it gives nullopt and FileExists is
    // false, though the path exists.
    EXPECT_EQ(ReadFile(m_dir), std::nullopt);
    // Writing does not create parent folders, and the next check shows that not even the outermost
    // one was made on the way to failing.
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
    // Both separators have to go, not just the last one, so that the two spellings give the same
    // folder.
    SetDataDir(m_dir + "//");
    EXPECT_EQ(DataDir(), m_dir);
    SetDataDir(m_dir);
    EXPECT_EQ(DataDir(), m_dir);
}

// The default folder under a desktop data root of the test's own: XDG_DATA_HOME is read afresh by
// each DataDir() after SetDataDir(""), which drops the remembered folder.
class DefaultDataDirTest : public testing::Test {
protected:
    DefaultDataDirTest() {
        // The old value is copied into a string before setenv, which may invalidate the pointer
        // from getenv. An empty optional means the variable was not set, which the destructor must
        // tell apart from set but empty.
        if (const char* was = ::getenv("XDG_DATA_HOME")) m_savedXdg = was;
        ::setenv("XDG_DATA_HOME", m_root.Path().c_str(), 1);
        SetDataDir("");
        // Creates m_new as well, since it is the parent. Each test therefore starts with an empty
        // old folder and no store in either place.
        fs::create_directories(m_old);
    }
    ~DefaultDataDirTest() override {
        if (m_savedXdg) {
            ::setenv("XDG_DATA_HOME", m_savedXdg->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
        // The remembered folder may lie inside m_root, which is deleted right after this body when
        // the members are destroyed, so it must not outlive the test.
        SetDataDir("");
    }
    static void Put(const fs::path& path, const std::string& bytes) {
        // The ASSERT below leaves only this helper on failure; the calling test carries on with
        // the failure recorded.
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(WriteFileAtomic(path.string(), bytes));
    }

    test::TempDir m_root{"xdg"};
    const fs::path m_new = fs::path(m_root.Path()) / "frostclimb";
    const fs::path m_old = m_new / "frostclimb";
    std::optional<std::string> m_savedXdg;
};

TEST_F(DefaultDataDirTest, FreshUserGetsTheFolderNamedOnce) {
    // Undoes the folders made by the constructor, so that DataDir() has to create the folder
    // itself.
    fs::remove_all(m_new);
    EXPECT_EQ(DataDir(), m_new.string());
    EXPECT_TRUE(DirectoryExists(m_new.string()));
}

TEST_F(DefaultDataDirTest, OldFolderMovesUpWithEverythingInIt) {
    Put(m_old / "prefs.sqlite3", "store");
    // SQLite keeps committed changes in the -wal file until they are copied into the main file, so
    // moving the store without it could lose data.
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

    // A store in the new folder decides the matter: nothing is merged or overwritten, and the old
    // one stays where it is.
    EXPECT_EQ(DataDir(), m_new.string());
    EXPECT_EQ(ReadFile((m_new / "prefs.sqlite3").string()), "new store");
    EXPECT_EQ(ReadFile((m_old / "prefs.sqlite3").string()), "old store");
}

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
    EXPECT_EQ(ReadFile((m_new / "prefs.sqlite3-wal").string()), "stray wal");
    // Together with the reads above, these show that the files were moved back, not copied, so no
    // second store is left for the next start to find.
    EXPECT_FALSE(fs::exists(m_new / "prefs.sqlite3"));
    EXPECT_FALSE(fs::exists(m_new / "shareImage.png"));
    EXPECT_FALSE(fs::exists(m_new / "ourgames"));
}

}  // namespace
}  // namespace fc
