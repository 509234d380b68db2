/*
 * Loads text files from a temporary content root and checks how a resource path is resolved. Each
 * test gets its own folder with assets/JsonData inside, and the root is set before the test body
 * and cleared after it.
 */
#include "platform/text/TextResource.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "BuildSettings.h"
#include "tests/support/TempDir.h"

namespace fc {
namespace {

namespace fs = std::filesystem;

class TextResourceTest : public testing::Test {
protected:
    void SetUp() override {
        // The folders must exist first, because an output stream does not create them.
        fs::create_directories(fs::path(m_root) / "assets" / "JsonData");
        SetContentRoot(m_root);
    }
    void TearDown() override {
        // The root outlives the fixture, so it must not keep pointing at this test's folder.
        SetContentRoot("");
    }
    void Write(const std::string& relative, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // a load reads it.
        std::ofstream(fs::path(m_root) / relative, std::ios::binary) << text;
    }

    // Must stay above m_root, which is initialised from it in declaration order.
    test::TempDir m_tmp{"res"};
    const std::string m_root = m_tmp.Path();
};

TEST_F(TextResourceTest, LoadsByPathWithoutExtension) {
    Write("assets/JsonData/LanguageText.json", "{\"comm_err\": [\"\xED\x95\x9C\"]}");
    Write("assets/JsonData/Notes.txt", "plain");
    EXPECT_EQ(LoadTextResource("JsonData/LanguageText"), "{\"comm_err\": [\"\xED\x95\x9C\"]}");
    EXPECT_EQ(LoadTextResource("JsonData/Notes"), "plain");
}

TEST_F(TextResourceTest, FindsNothingOutsideTheAssetsFolder) {
    // The file really exists beside the assets folder, so the two paths to it below fail for
    // leaving that folder, not for want of a file.
    Write("secret.json", "{}");
    EXPECT_EQ(LoadTextResource("JsonData/Missing"), std::nullopt);
    EXPECT_EQ(LoadTextResource("../secret"), std::nullopt);
    EXPECT_EQ(LoadTextResource(m_root + "/secret"), std::nullopt);
    EXPECT_EQ(LoadTextResource(""), std::nullopt);
}

TEST_F(TextResourceTest, DefaultsToTheBuiltContentFolder) {
    // Undoes the root from SetUp, so that the default is read.
    SetContentRoot("");
    EXPECT_EQ(ContentRoot(), BuildSettings::CONTENT_DIR);
}

}  // namespace
}  // namespace fc
