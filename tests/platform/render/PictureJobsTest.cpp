/*
 * Exercises picture jobs that decode or save on a worker while the caller holds a shared handle.
 * The tests post a job, wait until it reports done, and only then look at its picture and its
 * written flag. They also list the target folder, since a failed or finished write must leave
 * neither a partial nor a temporary file. The last test replaces the waiting with Finish, called
 * after several threads have posted.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "platform/render/PictureJobs.h"
#include "platform/storage/Files.h"
#include "tests/support/TempDir.h"

namespace fc {
namespace {

// Red alternates between 255 - shade and shade in 4 x 4 squares, while green and blue hold x and
// y, so a moved pixel compares unequal. With shade 40, pixel (0, 0) has red 215 and pixel (4, 0)
// has red 40.
Picture Checkered(int width, int height, std::uint8_t shade) {
    Picture picture;
    picture.width = width;
    picture.height = height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint8_t v = ((x / 4 + y / 4) % 2) ? shade : static_cast<std::uint8_t>(255 - shade);
            picture.rgba.insert(picture.rgba.end(), {v, static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 255});
        }
    }
    return picture;
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no set order, so the names are sorted to compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Not a clock: a bound so that a broken worker fails the test instead of hanging it.
bool WaitDone(const std::shared_ptr<PictureJob>& job) {
    for (int i = 0; i < 20000 && !job->IsDone(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Asked again because the job may finish during the last sleep.
    return job->IsDone();
}

TEST(PictureJobs, DecodesAndWritesTheCacheFile) {
    test::TempDir cache("ourgames");
    const Picture original = Checkered(20, 12, 40);
    const std::string path = cache.File("icon_3");
    auto job = PictureJobs::Decode(*original.EncodePng(), path);
    ASSERT_TRUE(WaitDone(job));
    ASSERT_TRUE(job->Picture());
    EXPECT_EQ(*job->Picture(), original);
    EXPECT_TRUE(job->Written());
    EXPECT_EQ(job->CachePath(), path);
    const std::optional<std::string> written = ReadFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(Picture::Decode(*written), original);
    EXPECT_EQ(FolderEntries(cache.Path()), std::vector<std::string>{"icon_3"});  // no temporary left

    auto unsaved = PictureJobs::Decode(*original.EncodePng());
    ASSERT_TRUE(WaitDone(unsaved));
    EXPECT_EQ(unsaved->Picture(), original);
    // Without a path there is nothing to write, so a good decode still reports false.
    EXPECT_FALSE(unsaved->Written());
}

TEST(PictureJobs, SavesAPictureAlreadyDecodedAsDecodeWrites) {
    test::TempDir cache("share");
    const Picture original = Checkered(24, 10, 60);
    auto job = PictureJobs::Save(original, cache.File("shareImage.png"));
    ASSERT_TRUE(WaitDone(job));
    EXPECT_EQ(job->Picture(), original);
    EXPECT_TRUE(job->Written());
    const std::optional<std::string> written = ReadFile(cache.File("shareImage.png"));
    ASSERT_TRUE(written);
    EXPECT_EQ(Picture::Decode(*written), original);

    // The folder "gone" does not exist: the job must still finish, report the failed write and not
    // create the folder.
    auto refused = PictureJobs::Save(original, cache.File("gone/shareImage.png"));
    ASSERT_TRUE(WaitDone(refused));
    EXPECT_FALSE(refused->Written());
    EXPECT_EQ(FolderEntries(cache.Path()), std::vector<std::string>{"shareImage.png"});
}

TEST(PictureJobs, BadPicturesAndFailedWritesLeaveNoFile) {
    test::TempDir cache("gamebanner");
    const std::string kept = cache.File("banner");
    const std::string old = *Checkered(4, 4, 0).EncodePng();
    ASSERT_TRUE(WriteFileAtomic(kept, old));

    struct Case {
        const char* name;
        std::string bytes;
        std::string path;
        bool decodes;
    };
    // The first two cases fail to decode and must not touch the older file; the last two decode
    // but cannot be written, so the picture and the written flag are checked separately.
    const std::vector<Case> cases = {
        {"text over an older picture", "<html>503</html>", kept, false},
        {"truncated PNG over an older picture", old.substr(0, old.size() / 2), kept, false},
        {"good picture, missing folder", *Checkered(8, 8, 9).EncodePng(), cache.File("gone/banner"), true},
        {"good picture, folder as the name", *Checkered(8, 8, 9).EncodePng(), cache.Path(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto job = PictureJobs::Decode(c.bytes, c.path);
        ASSERT_TRUE(WaitDone(job));
        EXPECT_EQ(job->Picture().has_value(), c.decodes);
        EXPECT_FALSE(job->Written());
    }
    EXPECT_EQ(ReadFile(kept), old);
    EXPECT_EQ(FolderEntries(cache.Path()), std::vector<std::string>{"banner"});
}

TEST(PictureJobs, FinishCompletesEveryQueuedWriteFromAnyThread) {
    test::TempDir cache("finish");
    // Big enough that the queue is still busy when Finish is called.
    const std::string png = *Checkered(512, 512, 77).EncodePng();
    std::vector<std::shared_ptr<PictureJob>> jobs(24);
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            // Each thread fills only its own slots, thread 1 taking 1, 5, 9 and so on to 21, and
            // the vector is never resized, so no lock is needed.
            for (int i = t; i < 24; i += 4) {
                jobs[i] = PictureJobs::Decode(png, cache.File(std::string("p").append(std::to_string(i))));
            }
        });
    }
    // Joining first means all 24 jobs are posted before Finish and no slot is still being assigned
    // when it is read.
    for (auto& poster : posters) poster.join();
    PictureJobs::Finish();
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        // There is no wait here on purpose: Finish may not return before the queued jobs are done.
        ASSERT_TRUE(jobs[i]->IsDone());
        EXPECT_TRUE(jobs[i]->Written());
        EXPECT_TRUE(std::filesystem::exists(jobs[i]->CachePath()));
    }
    EXPECT_EQ(FolderEntries(cache.Path()).size(), jobs.size());

    // The worker comes back for later jobs.
    auto later = PictureJobs::Decode(png);
    ASSERT_TRUE(WaitDone(later));
    EXPECT_EQ(later->Picture()->width, 512);
}

}  // namespace
}  // namespace fc
