#include "platform/storage/Files.h"

#include <filesystem>
#include <iterator>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TempDir.h"

namespace fc {
namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_tmp.File(name); }

    test::TempDir m_tmp{"files"};
    const std::string m_dir = m_tmp.Path();
};

TEST_F(FilesTest, WritesReplacesAndReadsBackBytes) {
    const std::string path = Path("shareImage.png");
    const std::string first("\x89PNG\0\r\n", 7);
    ASSERT_TRUE(WriteFileAtomic(path, first));
    EXPECT_EQ(ReadFile(path), first);
    ASSERT_TRUE(WriteFileAtomic(path, "second"));
    EXPECT_EQ(ReadFile(path), "second");
    ASSERT_TRUE(WriteFileAtomic(path, ""));
    EXPECT_EQ(ReadFile(path), "");
    // No temporary is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(FilesTest, ReportsMissingPlacesWithoutTouchingAnything) {
    EXPECT_EQ(ReadFile(Path("missing")), std::nullopt);
    EXPECT_EQ(ReadFile(m_dir), std::nullopt);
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

}  // namespace
}  // namespace fc
