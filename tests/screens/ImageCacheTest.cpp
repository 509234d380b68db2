#include "screens/ImageCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/PictureJobs.h"
#include "platform/storage/Files.h"
#include "tests/screens/PromoFixture.h"
#include "tests/support/TempDir.h"

namespace {

class ImageCacheTest : public PromoFixture {
protected:
    /// One load through the cache, run to its end.
    std::shared_ptr<ImageLoad> Load(const std::string& folder, const std::string& remote) {
        std::shared_ptr<ImageLoad> load = ImageLoad::Start(folder, remote);
        for (int i = 0; i < 10 + ImageLoad::FRAMES_TO_DECODE && !load->IsDone(); ++i)
            AnsweredFrames(1);
        EXPECT_TRUE(load->IsDone());
        return load;
    }

    const fc::Picture pic = Plain(3, 2, 40, 80, 120);
};

TEST_F(ImageCacheTest, UnsafeNamesAreNeitherLookedUpNorWritten) {
    const std::string longName = std::string(252, 'n') + ".png";  // 256 bytes
    const struct {
        const char* what;
        std::string name;
        bool loadable;  // the address can be fetched at all
    } cases[] = {
        {"empty", "", true},
        {"dot", ".", true},
        {"dot dot", "..", true},
        {"backslash", "a\\b.png", true},
        {"control character", "a\tb.png", false},
        {"256 bytes", longName, true},
    };
    // Every path such an address can reach answers with the picture.
    for (const char* path : {"/", "/img/", "/img/.", "/img/..", "/img/a\\b.png", "/img/a%5Cb.png"})
        server.SetRoute(path, 200, Png(pic));
    server.SetRoute("/img/" + longName, 200, Png(pic));
    // A trap: a name that is looked up must not find this.
    fc::CreateDirectory(DataFolder() + "/ourgames");
    // Two of the names below end in b.png, so a name cut at its backslash or tab would find this
    // file. It is a single black pixel, which cannot be mistaken for pic.
    WriteFile(DataFolder() + "/ourgames/b.png", Png(Plain(1, 1, 0, 0, 0)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<ImageLoad> load =
            Load(ImageCache::OURGAMES_FOLDER, server.Url("/img/") + c.name);
        EXPECT_FALSE(load->Source().fromCache);
        EXPECT_EQ(load->Source().filePath, "");
        if (c.loadable) {
            ASSERT_TRUE(load->Picture().has_value());
            EXPECT_EQ(*load->Picture(), pic);
        }
        // The folder still holds the trap alone, so the load has written nothing under any form of
        // the name.
        EXPECT_EQ(FilesIn(DataFolder() + "/ourgames"), std::vector<std::string>{"b.png"});
    }

    // A plain name of 255 bytes is cached.
    const std::string longest = std::string(251, 'k') + ".png";
    server.SetRoute("/img/" + longest, 200, Png(pic));
    // The first load has to fetch and write the file before the second can find it; the single
    // request counted at the end covers both.
    EXPECT_FALSE(
        Load(ImageCache::OURGAMES_FOLDER, server.Url("/img/") + longest)->Source().fromCache);
    EXPECT_EQ(Decode(ReadFile(DataFolder() + "/ourgames/" + longest)), pic);
    EXPECT_TRUE(
        Load(ImageCache::OURGAMES_FOLDER, server.Url("/img/") + longest)->Source().fromCache);
    EXPECT_EQ(RequestsFor("/img/" + longest), 1);
}

TEST_F(ImageCacheTest, ALinkPlantedInTheCacheIsNeverWrittenThrough) {
    namespace fs = std::filesystem;
    fc::test::TempDir outside("outside");
    const struct {
        const char* what;
        const char* folder;
        std::string link;    // planted in the data folder
        std::string target;  // where it leads, outside
        bool folderLink;
    } cases[] = {
        {"a dangling link in the list's cache", ImageCache::OURGAMES_FOLDER, "/ourgames/p.png",
         outside.File("list.png"), false},
        {"a dangling link in the banner's cache", ImageCache::GAMEBANNER_FOLDER,
         "/gamebanner/p.png", outside.File("banner.png"), false},
        {"the banner's cache folder a link", ImageCache::GAMEBANNER_FOLDER, "/gamebanner",
         outside.Path(), true},
    };
    server.SetRoute("/img/p.png", 200, Png(pic));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(DataFolder() + "/ourgames");
        const std::string banners = DataFolder() + "/gamebanner";
        if (fs::is_symlink(banners))
            fs::remove(banners);
        else
            fs::remove_all(banners);
        fs::create_directories(DataFolder() + "/ourgames");
        if (!c.folderLink) fs::create_directories(DataFolder() + "/gamebanner");
        fs::create_symlink(c.target, DataFolder() + c.link);

        std::shared_ptr<ImageLoad> load = Load(c.folder, server.Url("/img/p.png"));
        EXPECT_FALSE(load->Source().fromCache);
        ASSERT_TRUE(load->Picture().has_value()) << "shown all the same";
        EXPECT_EQ(*load->Picture(), pic);
        EXPECT_TRUE(FilesIn(outside.Path()).empty()) << "written outside the cache";
        EXPECT_TRUE(fs::is_symlink(DataFolder() + c.link)) << "the link stays as it was";
    }
}

TEST_F(ImageCacheTest, ADataFolderWithUnusualCharactersStillServesFromTheCache) {
    int n = 0;
    // The characters #, % and ? have a meaning of their own in a URL. Put into one unescaped, the
    // folder with%25percent would be read back as with%percent and the cached file missed.
    for (const std::string sub : {"plain", "with space", "with#hash", "with%25percent", "q?mark"}) {
        SCOPED_TRACE(sub);
        const std::string dir = DataFolder() + "/" + sub;
        ASSERT_TRUE(fc::CreateDirectory(dir));
        fc::SetDataDir(dir);
        fc::HttpClient::Shared().SetFileRoots(ImageCache::FileRoots());  // as the host does
        // A new route for each folder, so that the request count below belongs to this case alone.
        const std::string route = "/p/" + std::to_string(++n) + ".png";
        server.SetRoute(route, 200, Png(pic));

        std::shared_ptr<ImageLoad> first = Load(ImageCache::GAMEBANNER_FOLDER, server.Url(route));
        EXPECT_FALSE(first->Source().fromCache);
        std::shared_ptr<ImageLoad> again = Load(ImageCache::GAMEBANNER_FOLDER, server.Url(route));
        EXPECT_TRUE(again->Source().fromCache);
        ASSERT_TRUE(again->Picture().has_value()) << again->Source().address;
        EXPECT_EQ(*again->Picture(), pic);
        EXPECT_EQ(RequestsFor(route), 1);
        // Written in place: no temporary file is left beside it.
        EXPECT_EQ(FilesIn(dir + "/gamebanner").size(), 1u);
    }
    fc::SetDataDir(DataFolder());
}

// A window decodes on the picture worker, a headless replay at once; the picture is done in the
// same frame either way, however long the worker takes, so that what the game does with it (the
// banner shows) falls in the frame the play's record says.
TEST_F(ImageCacheTest, APictureIsDoneInTheSameFrameOnTheWorkerAsInline) {
    const fc::Picture big = Plain(1500, 1500, 10, 200, 30);  // tens of ms to decode and write
    server.SetRoute("/img/big.png", 200, Png(big));
    for (const bool inlineJobs : {true, false}) {
        SCOPED_TRACE(inlineJobs ? "inline" : "on the worker");
        fc::PictureJobs::SetInline(inlineJobs);
        std::filesystem::remove_all(DataFolder() + "/gamebanner");
        std::shared_ptr<ImageLoad> load =
            ImageLoad::Start(ImageCache::GAMEBANNER_FOLDER, server.Url("/img/big.png"));
        int frames = 0;
        WaitTransfers();  // the body is in before the first frame asks
        for (; frames < 100 && !load->IsDone(); ++frames) NetFrames(1);
        EXPECT_EQ(frames, ImageLoad::FRAMES_TO_DECODE);
        ASSERT_TRUE(load->Picture().has_value());
        EXPECT_EQ(*load->Picture(), big);
    }
    fc::PictureJobs::SetInline(true);
}

}  // namespace
