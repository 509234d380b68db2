/*
 * Checks how a BlockLine prepares its thirteen blocks, two ground pieces and item each time it is
 * used. The fixture wires one line from bare parts, creates its blocks and runs a single frame.
 * Most tests then call SetPosition to begin a use and SetIceBlock to draw the three-block ice
 * stretch, and read the outcome from Pattern, the ground pieces or the item. Crushed blocks and
 * the all-ice mode last until the line is laid out again.
 */
#include "gameplay/BlockLine.h"

#include <gtest/gtest.h>

#include <set>

#include "gameplay/Block.h"
#include "gameplay/Config.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/FigureAnimation.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"

namespace {

fc::Template TestBlock() {
    return [](fc::GameObject& o) {
        o.SetTag("BLOCK");
        fc::GameObject* image = o.GetEngine().CreateObject("Image", &o);
        auto* box = o.AddComponent<fc::BoxCollider>();
        box->SetSize({Config::BLOCK_SIZE, Config::BLOCK_SIZE});
        box->SetOffset({Config::BLOCK_SIZE * 0.5f, 0.0f});
        auto* crash = o.GetEngine().CreateObject("Crash", &o)->AddComponent<fc::ParticleSystem>();
        o.AddComponent<Block>()->Wire({image, box, crash});
    };
}

// A line with the parts the layout touches, none of the pictures.
class BlockLineTest : public ::testing::Test {
protected:
    fc::Engine engine;
    BlockLine* line = nullptr;
    fc::GameObject* item = nullptr;
    fc::GameObject* itemEffect = nullptr;

    void SetUp() override {
        fc::Random::Seed(7);
        fc::GameObject* o = engine.CreateObject("Line");
        BlockLine::Wiring w;
        w.blockPf = TestBlock();
        for (size_t i = 0; i < 2; ++i) {
            w.groundTr[i] = engine.CreateObject(i == 0 ? "GroundL" : "GroundR", o);
            w.groundSr[i] = w.groundTr[i]->AddComponent<fc::SpriteRenderer>();
        }
        fc::GameObject* cam = engine.CreateObject("CameraMove", o);
        w.cameraMoveBox = cam->AddComponent<fc::BoxCollider>();
        w.scoreBox = engine.CreateObject("ScoreBox", o)->AddComponent<fc::BoxCollider>();
        w.scoreBox->SetIsTrigger(true);
        item = engine.CreateObject("Item", o);
        item->SetLocalPosition({0.0f, 0.35f, 0.0f});
        w.icePommetTr = item;
        itemEffect = engine.CreateObject("ItemEffect", o);
        itemEffect->SetLocalPosition({0.0f, 0.35f, 0.0f});
        w.icePlusSpine = itemEffect->AddComponent<fc::FigureAnimation>();
        w.iceEffectSpine = engine.CreateObject("IceEffect", o)->AddComponent<fc::FigureAnimation>();
        line = o->AddComponent<BlockLine>();
        line->Wire(w);
        // CreateBlock builds from the template handed over in the wiring, so Wire has to run
        // first.
        line->CreateBlock();
        engine.Step(fc::Time::FIXED_FRAME);  // the blocks find their line
    }

    // '#' solid, 'i' shown ice, '_' crushed.
    std::string Pattern() const {
        // Crushed is asked first, so a crushed block shows as '_' whatever its box says. A stretch
        // starting at 3 reads ###iii#######.
        std::string s;
        for (const Block* b : line->Blocks())
            s += b->IsCrash() ? '_' : b->Box()->IsTrigger() ? 'i' : '#';
        return s;
    }
};

// Direction 0 draws a start from 1 to 5, the right half one from 6 to 9. A stretch from 9 ends at
// block 11, so blocks 0 and 12 stay solid. The previous start is left out: direction 1 after 6
// leaves 7, 8 and 9, while 0 lies outside that half and removes nothing.
TEST_F(BlockLineTest, IceStretchAvoidsThePreviousStartAndTheEndBlocks) {
    struct Case {
        int direction, beforeIndex;
        std::set<int> starts;
    };
    const Case cases[] = {
        {1, 6, {7, 8, 9}},    {1, 0, {6, 7, 8, 9}}, {0, 0, {1, 2, 3, 4, 5}},
        {0, 3, {1, 2, 4, 5}}, {2, 9, {6, 7, 8}},  // any direction but 0 is the right half
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        // With at most five possible starts, 300 draws are plenty to fill the set, so a missing
        // start shows as well as a forbidden one.
        for (int draw = 0; draw < 300; ++draw) {
            line->SetPosition(1, nullptr, nullptr);
            line->SetIceBlock(c.direction, c.beforeIndex);
            const int k = line->IceIndex();
            seen.insert(k);
            std::string expected(13, '#');
            expected.replace(static_cast<size_t>(k), 3, "iii");
            ASSERT_EQ(Pattern(), expected) << "direction " << c.direction << " start " << k;
        }
        EXPECT_EQ(seen, c.starts) << "direction " << c.direction << " before " << c.beforeIndex;
    }
}

// With blocks 0.51 wide and a stretch starting at 6, the left piece belongs at 3.06 + 0.07 = 3.13,
// the right one at 4.08 + 0.51 - 0.07 = 4.52, and the item in the middle of block 7 at 3.57 +
// 0.255 = 3.825.
TEST_F(BlockLineTest, GroundPiecesAndItemFrameTheStretch) {
    line->SetPosition(3, nullptr, nullptr);
    line->SetIceBlock(1, 0);
    const int k = line->IceIndex();
    const float x = Config::BLOCK_SIZE * static_cast<float>(k);
    EXPECT_FLOAT_EQ(line->GroundPiece(0)->LocalPosition().x, x + 0.07f);
    EXPECT_FLOAT_EQ(line->GroundPiece(1)->LocalPosition().x,
                    (Config::BLOCK_SIZE * static_cast<float>(k + 2) + 0.51f) - 0.07f);
    EXPECT_FLOAT_EQ(item->LocalPosition().x,
                    Config::BLOCK_SIZE * static_cast<float>(k + 1) + 0.255f);
    EXPECT_FLOAT_EQ(item->LocalPosition().y, 0.35f);  // only x follows the stretch
    EXPECT_FLOAT_EQ(itemEffect->LocalPosition().x, item->LocalPosition().x);
    EXPECT_EQ(line->Object().LocalPosition(), (fc::Vec3{0.0f, 2.01f * 3.0f, 0.0f}));
}

TEST_F(BlockLineTest, ItemAlwaysShowsUpToLineFiveThenAboutOneLineInFive) {
    // This loop has to come first: the line has not been placed above 5 yet, so the item shows at
    // every use.
    for (int use = 0; use < 200; ++use) {
        line->SetPosition(5, nullptr, nullptr);
        line->SetIceBlock(use % 2, 0);
        ASSERT_TRUE(item->ActiveSelf()) << "use " << use;
    }
    int shown = 0;
    constexpr int USES = 4000;
    for (int use = 0; use < USES; ++use) {
        // Once placed at 6 the line object keeps the chance, also when placed lower again.
        line->SetPosition(use == 0 ? 6 : 1 + use % 9, nullptr, nullptr);
        line->SetIceBlock(use % 2, 0);
        shown += item->ActiveSelf() ? 1 : 0;
    }
    // A chance of 0.20 over 4000 uses spreads by about 0.006, so the margin of 0.02 is roughly
    // three times that: 720 to 880 shown items pass.
    EXPECT_NEAR(static_cast<double>(shown) / USES, 0.20, 0.02);
}

TEST_F(BlockLineTest, AllIceKeepsCrushedIceOpenAndTurnsSolidAtTheBump) {
    line->SetPosition(4, nullptr, nullptr);
    line->SetIceBlock(0, 0);
    const int k = line->IceIndex();
    line->Blocks()[static_cast<size_t>(k + 1)]->ShowCrashParticle();

    line->SetIcePommetMode();
    std::string expected(13, 'i');
    expected[static_cast<size_t>(k + 1)] = '_';
    EXPECT_EQ(Pattern(), expected);
    EXPECT_TRUE(line->IsSetIcePommetMode());
    // The frame now spans the whole line: 13 blocks of 0.51 make 6.63, less 0.07 at the right end
    // gives 6.56.
    EXPECT_FLOAT_EQ(line->GroundPiece(0)->LocalPosition().x, 0.07f);
    EXPECT_FLOAT_EQ(line->GroundPiece(1)->LocalPosition().x, 6.56f);

    // Shown ice turns back into solid blocks here, but the crushed one keeps its box off, so the
    // hole stays open.
    line->HideGroundActive();
    expected = std::string(13, '#');
    expected[static_cast<size_t>(k + 1)] = '_';
    EXPECT_EQ(Pattern(), expected);
    EXPECT_FALSE(line->Blocks()[static_cast<size_t>(k + 1)]->Box()->Enabled());

    // The next use lays the line out afresh, not all-ice.
    line->SetPosition(14, nullptr, nullptr);
    EXPECT_FALSE(line->IsSetIcePommetMode());
}

TEST_F(BlockLineTest, HideGroundActiveLeavesANormalLineAsItIs) {
    line->SetPosition(2, nullptr, nullptr);
    line->SetIceBlock(1, 0);
    const std::string before = Pattern();
    // Only an all-ice line reacts to this call; on a normal one the three shown ice blocks must
    // stay triggers.
    line->HideGroundActive();
    EXPECT_EQ(Pattern(), before);
}

TEST_F(BlockLineTest, IceCrushesOnceUntilTheLineIsLaidOutAgain) {
    line->SetPosition(2, nullptr, nullptr);
    line->SetIceBlock(1, 0);
    Block* ice = line->Blocks()[static_cast<size_t>(line->IceIndex())];
    fc::ParticleSystem* crash =
        ice->Object().FindChild("Crash")->GetComponent<fc::ParticleSystem>();
    ice->ShowCrashParticle();
    EXPECT_TRUE(ice->IsCrash());
    EXPECT_TRUE(crash->IsPlaying());
    EXPECT_FALSE(ice->Box()->Enabled());
    EXPECT_FALSE(ice->Object().FindChild("Image")->ActiveSelf());
    // The particles are stopped by hand, so IsPlaying could become true again only if the second
    // crush had an effect.
    crash->Stop();
    crash->Clear();
    ice->ShowCrashParticle();
    EXPECT_FALSE(crash->IsPlaying());

    // SetIceBlock alone, without SetPosition, brings crushed blocks back and switches their boxes
    // on again.
    line->SetIceBlock(1, line->IceIndex());
    for (const Block* b : line->Blocks()) {
        EXPECT_FALSE(b->IsCrash());
        EXPECT_TRUE(b->Box()->Enabled());
    }
}

TEST_F(BlockLineTest, BlocksAreMadeOncePerLineObject) {
    ASSERT_EQ(line->Blocks().size(), 13u);
    const Block* first = line->Blocks().front();
    // SetUp has already created the blocks, so this second call must add none; the unchanged first
    // pointer shows that they were not rebuilt either.
    line->CreateBlock();
    EXPECT_EQ(line->Blocks().size(), 13u);
    EXPECT_EQ(line->Blocks().front(), first);
    for (size_t i = 0; i < line->Blocks().size(); ++i)
        EXPECT_FLOAT_EQ(line->Blocks()[i]->Object().LocalPosition().x,
                        0.51f * static_cast<float>(i));
}

TEST_F(BlockLineTest, SetPositionSwitchesTheUsedAreasBackOn) {
    line->CameraMoveBox()->SetEnabled(false);
    line->ScoreBox()->SetEnabled(false);
    line->SetPosition(8, nullptr, nullptr);
    EXPECT_TRUE(line->CameraMoveBox()->Enabled());
    EXPECT_TRUE(line->ScoreBox()->Enabled());
    EXPECT_EQ(line->LineIndex(), 8);
}

}  // namespace
