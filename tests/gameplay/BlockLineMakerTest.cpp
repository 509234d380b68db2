#include "gameplay/BlockLineMaker.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/GameManager.h"
#include "gameplay/Block.h"
#include "gameplay/BlockLine.h"
#include "gameplay/Config.h"
#include "gameplay/PlayScene.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/render/Texture.h"

namespace {

TEST(BlockLineMakerSides, AtMostFourLinesInARowShareASide) {
    struct Case {
        std::vector<int> draws;
        std::vector<int> sides;
    };
    const Case cases[] = {
        // The first line already counts as a repeat of the initial side 0.
        {{0, 0, 0, 0, 0}, {0, 0, 0, 1, 0}},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 0}},
        // A change by chance does not reset the count: the fourth repeat since the last forced
        // change flips, even after a shorter run.
        {{0, 1, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 1}},
        {{0, 0, 0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 0, 1, 1, 1}},
        {{1, 0, 1, 0, 1, 0}, {1, 0, 1, 0, 1, 0}},
    };
    // pre and count carry the state from draw to draw and start at 0 for each case. In the first
    // case the draws of 0 repeat side 0, and the fourth repeat is turned into 1. In the second the
    // first 1 is a change, not a repeat, so four lines share side 1 before the fifth is forced to
    // 0.
    for (const Case& c : cases) {
        int pre = 0, count = 0;
        std::vector<int> sides;
        for (int d : c.draws) sides.push_back(BlockLineMaker::NextDirection(d, pre, count));
        EXPECT_EQ(sides, c.sides);
    }
}

TEST(BlockLineMakerSides, GroundStyleChangesEveryTenLinesAndComesRound) {
    // The style is the line number divided by ten, modulo the seven styles: 69 gives 6, 70 wraps
    // to 0, and 145 gives 14, which is 0 again. Numbering starts at 1, so the very first stretch
    // has nine lines.
    const std::pair<int, int> cases[] = {{1, 0},  {9, 0},  {10, 1}, {19, 1},
                                         {40, 4}, {69, 6}, {70, 0}, {145, 0}};
    for (const auto& [lineIndex, style] : cases)
        EXPECT_EQ(BlockLineMaker::GroundIndex(lineIndex), style) << lineIndex;
}

TEST(BlockLineMakerSides, SnowTintIsTheRosyColourOfStyleFour) {
    // The hex digits are read in pairs as red, green, blue and alpha: b9 is 185, b7 is 183 and the
    // last pair, 87, is 135.
    const fc::Color c = GameManager::HexToColor(BlockLineMaker::SNOW_TINT_HEX);
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_FLOAT_EQ(c.g, 185.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 183.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.a, 135.0f / 255.0f);
}

// Builds the smallest object a BlockLine can be wired to: two ground pieces, an item, two trigger
// boxes and a block template. The parts are made first because Wire takes pointers to them.
fc::Template TestLine() {
    return [](fc::GameObject& o) {
        fc::Engine& e = o.GetEngine();
        BlockLine::Wiring w;
        w.blockPf = [](fc::GameObject& b) {
            b.SetTag("BLOCK");
            auto* box = b.AddComponent<fc::BoxCollider>();
            box->SetSize({0.51f, 0.51f});
            // The offset is half the width, so the box runs from 0 to 0.51 to the right of the
            // block's origin.
            box->SetOffset({0.255f, 0.0f});
            b.AddComponent<Block>()->Wire({b.GetEngine().CreateObject("Image", &b), box, nullptr});
        };
        for (size_t i = 0; i < 2; ++i) {
            w.groundTr[i] = e.CreateObject("Ground", &o);
            w.groundSr[i] = w.groundTr[i]->AddComponent<fc::SpriteRenderer>();
        }
        w.icePommetTr = e.CreateObject("Item", &o);
        w.cameraMoveBox = e.CreateObject("CameraMove", &o)->AddComponent<fc::BoxCollider>();
        w.scoreBox = e.CreateObject("ScoreBox", &o)->AddComponent<fc::BoxCollider>();
        o.AddComponent<BlockLine>()->Wire(w);
    };
}

// A generator with plain lines and a picture of its own for each ground style.
class BlockLineMakerTest : public ::testing::Test {
protected:
    fc::Engine engine;
    // maker and snow are components created through the engine; the fixture only borrows them.
    BlockLineMaker* maker = nullptr;
    fc::ParticleSystem* snow = nullptr;
    std::vector<std::shared_ptr<fc::Sprite>> left, right;

    void SetUp() override {
        // A fixed seed makes the random draws repeatable, which the measured share of items
        // further down relies on.
        fc::Random::Seed(11);
        // All these sprites show the same white pixel. The tests tell styles apart by comparing
        // pointers, so each style and side needs a sprite object of its own.
        for (int i = 0; i < 7; ++i) {
            left.push_back(fc::Sprite::Create(fc::Texture::White(), fc::PixelRect{0, 0, 1, 1}));
            right.push_back(fc::Sprite::Create(fc::Texture::White(), fc::PixelRect{0, 0, 1, 1}));
        }
        snow = engine.CreateObject("Snow")->AddComponent<fc::ParticleSystem>();
        fc::GameObject* o = engine.CreateObject("BlockLineMaker");
        o->SetLocalPosition({0.0f, 0.5f, 0.0f});
        maker = o->AddComponent<BlockLineMaker>();
        maker->Wire({TestLine(), left, right, snow});
        engine.Step(fc::Time::FIXED_FRAME);
    }

    std::vector<int> Numbers() const {
        std::vector<int> n;
        for (const BlockLine* l : maker->BlockLines()) n.push_back(l->LineIndex());
        return n;
    }
    // Recycles every live line (a camera far above them).
    void RecycleAll() { maker->RemoveBlockLine(1e6f); }
};

TEST_F(BlockLineMakerTest, StartsWithLinesOneToTenStackedTwoPointZeroOneApart) {
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    for (const BlockLine* l : maker->BlockLines()) {
        EXPECT_FLOAT_EQ(l->Object().LocalPosition().y, 2.01f * static_cast<float>(l->LineIndex()));
        EXPECT_EQ(l->Object().Parent(), &maker->Object());
    }
    EXPECT_EQ(maker->BlockLineIndex(), 10);
}

TEST_F(BlockLineMakerTest, LinesBelowTheViewAreRecycledLowestFirstAsNewTopLines) {
    // Lines 1 and 2 lie below a view whose lower edge is just above line 2.
    const float line2 = maker->BlockLines()[1]->Object().Position().y;
    // Taken before the recycling, since afterwards these objects sit at the other end of the list.
    BlockLine* lowest = maker->BlockLines()[0];
    BlockLine* second = maker->BlockLines()[1];
    maker->RemoveBlockLine(line2 + 0.01f + Config::SCREEN_HARF_RECT_Y);
    EXPECT_EQ(Numbers(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // The objects come back from the pool: the lowest one is reused first.
    EXPECT_EQ(maker->BlockLines()[8], lowest);
    EXPECT_EQ(maker->BlockLines()[9], second);
    EXPECT_TRUE(lowest->Object().ActiveSelf());
    EXPECT_EQ(maker->PoolSize(), 0u);

    // A line exactly at the lower edge stays.
    const float line3 = maker->BlockLines()[0]->Object().Position().y;
    maker->RemoveBlockLine(line3 + Config::SCREEN_HARF_RECT_Y);
    EXPECT_EQ(Numbers().front(), 3);
}

TEST_F(BlockLineMakerTest, ALineStaysWhileAnyOfItsPicturesReachesIntoTheView) {
    BlockLine* line = maker->BlockLines()[0];
    // Kept in a variable because the last case recycles the line, which moves it.
    const float y = line->Object().Position().y;
    // Ground pieces 0.7 high around the line's height, as the play scene's are; the right one
    // hidden, so only what is drawn counts.
    for (int i = 0; i < 2; ++i) line->GroundPiece(i)->SetLocalScale({1.0f, 70.0f, 1.0f});
    line->GroundPicture(1)->SetEnabled(false);
    // Placed 2.0 higher, the hidden piece would still reach into the view in every case; if it
    // counted, the line could not be recycled at 0.36.
    line->GroundPiece(1)->SetLocalPosition({6.0f, 2.0f, 0.0f});
    const struct {
        float edgeAboveLine;
        bool recycled;
    } cases[] = {{0.2f, false}, {0.34f, false}, {0.36f, true}};
    for (const auto& c : cases) {
        maker->RemoveBlockLine(y + c.edgeAboveLine + Config::SCREEN_HARF_RECT_Y);
        EXPECT_EQ(Numbers().front() != 1, c.recycled) << "view's edge " << c.edgeAboveLine;
    }
}

TEST_F(BlockLineMakerTest, GroundStylesSnowTintAndStretchesOverManyLines) {
    const fc::Color untinted = snow->StartColor();
    // No ice index is negative, so the first line passes the check against its predecessor.
    int previous = -1;
    int lines = 10, withItem = 0, chanceLines = 0;
    std::vector<int> sides;
    for (int round = 0; round < 30; ++round) {
        for (const BlockLine* l : maker->BlockLines()) {
            const int n = l->LineIndex();
            const auto style = static_cast<size_t>(BlockLineMaker::GroundIndex(n));
            EXPECT_EQ(l->GroundPicture(0)->Sprite(), left[style]) << "line " << n;
            EXPECT_EQ(l->GroundPicture(1)->Sprite(), right[style]) << "line " << n;
            const int k = l->IceIndex();
            EXPECT_NE(k, previous) << "line " << n;
            EXPECT_GE(k, 1);
            EXPECT_LE(k, 9);
            previous = k;
            // Ice indices 1 to 5 count as side 0 and 6 to 9 as side 1.
            sides.push_back(k >= 6 ? 1 : 0);
            if (n >= 6) {
                ++chanceLines;
                withItem += l->IcePommet()->ActiveSelf() ? 1 : 0;
            } else {
                EXPECT_TRUE(l->IcePommet()->ActiveSelf()) << "line " << n;
            }
        }
        if (maker->BlockLineIndex() < 40) {
            EXPECT_EQ(snow->StartColor(), untinted) << "after line " << maker->BlockLineIndex();
        } else {
            EXPECT_EQ(snow->StartColor(), GameManager::HexToColor("ffb9b787"));
        }
        RecycleAll();
        lines += 10;
    }
    EXPECT_EQ(maker->BlockLineIndex(), lines);
    EXPECT_NEAR(static_cast<double>(withItem) / chanceLines, 0.20, 0.04);
    int run = 1;
    // sides holds one entry for every line from 1 without gaps, so runs are also followed across
    // the border between two rounds.
    for (size_t i = 1; i < sides.size(); ++i) {
        run = sides[i] == sides[i - 1] ? run + 1 : 1;
        ASSERT_LE(run, 4) << "line " << i + 1;
    }
}

TEST_F(BlockLineMakerTest, FifthItemSwitchesAtMostFiveLinesAboveTheScore) {
    for (int i = 0; i < 7; ++i)
        maker->RemoveBlockLine(maker->BlockLines()[0]->Object().Position().y + 5.69f);
    ASSERT_EQ(Numbers(), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17}));
    PlayScene::Instance()->SetScore(12);
    // Exactly five lines, 13 to 17, lie above a score of 12, so the whole allowance is used.
    maker->SetIcePommetMode();
    for (const BlockLine* l : maker->BlockLines())
        EXPECT_EQ(l->IsSetIcePommetMode(), l->LineIndex() >= 13) << "line " << l->LineIndex();

    PlayScene::Instance()->SetScore(15);
    maker->SetIcePommetMode();
    int switched = 0;
    for (const BlockLine* l : maker->BlockLines()) switched += l->IsSetIcePommetMode() ? 1 : 0;
    EXPECT_EQ(switched, 5);  // 13 to 17: fewer than five lie above 15, and those were already ice
}

}  // namespace
