#include "main/PictureWarmup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/Picture.h"
#include "platform/render/PictureJobs.h"
#include "platform/render/Texture.h"
#include "tests/support/TempDir.h"

namespace frostclimb {
namespace {

fc::Picture Shaded(int width, int height, std::uint8_t shade) {
    fc::Picture p{width, height, {}};
    for (int i = 0; i < width * height; ++i)
        p.rgba.insert(p.rgba.end(), {shade, static_cast<std::uint8_t>(i), 40, 255});
    return p;
}

// Pictures as the game's folder holds them: two to decode, one a window has drawn already,
// one small enough to be decoded when loaded, one that is no picture at all.
class PictureWarmupTest : public ::testing::Test {
protected:
    void SetUp() override {
        fc::PictureJobs::SetInline(false);  // the window's way: on the picture worker
        ASSERT_TRUE(Shaded(64, 48, 10).SavePng(m_dir.File("a.png")));
        ASSERT_TRUE(Shaded(32, 32, 20).SavePng(m_dir.File("b.png")));
        ASSERT_TRUE(Shaded(40, 40, 30).SavePng(m_dir.File("drawn.png")));
        ASSERT_TRUE(Shaded(8, 8, 40).SavePng(m_dir.File("small.png")));
        std::ofstream(m_dir.File("text.png")) << "not a picture";
        fc::Texture::Load(m_dir.File("drawn.png"))->Slot().owner = 1;
    }
    void TearDown() override { fc::Texture::ClearCache(); }

    // Steps as drawn frames would; a bound, not a clock, so that a stuck worker fails the test.
    static void StepUntilDone(PictureWarmup& warmup) {
        for (int i = 0; i < 20000 && warmup.Step(std::chrono::microseconds(0)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(warmup.Done());
    }

    fc::test::TempDir m_dir{"warmup"};
};

TEST_F(PictureWarmupTest, EachPictureToDecodeReachesTheDisplayOnceInNameOrderWithItsPixels) {
    std::vector<std::string> uploaded;
    PictureWarmup warmup(PictureWarmup::PicturesIn(m_dir.Path()),
                         [&](const std::shared_ptr<fc::Texture>& t) {
                             uploaded.push_back(t->Name());
                             EXPECT_TRUE(t->PixelsInMemory()) << t->Name();
                         });
    EXPECT_FALSE(warmup.Done());
    StepUntilDone(warmup);
    EXPECT_EQ(uploaded, (std::vector<std::string>{"a", "b"}));
}

TEST_F(PictureWarmupTest, WithoutADisplayTheTexturesKeepTheDecodedPixels) {
    PictureWarmup warmup(PictureWarmup::PicturesIn(m_dir.Path()));
    StepUntilDone(warmup);
    const std::shared_ptr<fc::Texture> a = fc::Texture::Load(m_dir.File("a.png"));
    ASSERT_TRUE(a->PixelsInMemory());
    EXPECT_EQ(a->Pixels(), Shaded(64, 48, 10));
    EXPECT_TRUE(fc::Texture::Load(m_dir.File("b.png"))->PixelsInMemory());
    EXPECT_FALSE(fc::Texture::Load(m_dir.File("drawn.png"))->PixelsInMemory())
        << "the display holds that one";
}

TEST_F(PictureWarmupTest, AFolderThatCannotBeReadHasNothingToDo) {
    PictureWarmup warmup(PictureWarmup::PicturesIn(m_dir.File("missing")));
    EXPECT_TRUE(warmup.Done());
    EXPECT_FALSE(warmup.Step(std::chrono::microseconds(4000)));
}

}  // namespace
}  // namespace frostclimb
