#include "gameplay/PlayerSpine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "content/SceneBuilders.h"
#include "gameplay/Block.h"
#include "gameplay/BlockLine.h"
#include "gameplay/BlockLineMaker.h"
#include "gameplay/Config.h"
#include "gameplay/PlayCamera.h"
#include "gameplay/PlayScene.h"
#include "gameplay/Player.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/Screen.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiEventSystem.h"
#include "tests/app/TempDataDir.h"

namespace {

// The two bodies alone, walking with the clock stopped so that only the wrap and hand-over
// rules move them.
class PlayerSpineTest : public ::testing::Test {
protected:
    TempDataDir dataDir;
    fc::Engine engine;
    std::array<PlayerSpine*, 2> spines{};
    std::array<fc::RigidBody*, 2> bodies{};

    void SetUp() override {
        fc::Screen::SetDeviceSize(640, 1136);
        engine.Physics().SetGravity({0.0f, 0.0f});
        fc::GameObject* root = engine.CreateObject("Player");
        std::array<fc::GameObject*, 2> objs{};
        for (size_t i = 0; i < 2; ++i) {
            objs[i] = engine.CreateObject("Body", root);
            bodies[i] = objs[i]->AddComponent<fc::RigidBody>();
            objs[i]->AddComponent<fc::BoxCollider>()->SetSize({0.4f, 0.5f});
            spines[i] = objs[i]->AddComponent<PlayerSpine>();
        }
        for (size_t i = 0; i < 2; ++i) {
            PlayerSpine::Wiring w;
            w.anotherPlayerTr = objs[1 - i];
            w.anotherPlayerRb = bodies[1 - i];
            w.rb = bodies[i];
            spines[i]->Wire(w);
        }
        spines[0]->InitPosition({0.0f, 0.0f, 0.0f});
        spines[1]->InitPosition({-6.4f, 0.0f, 0.0f});
        for (PlayerSpine* s : spines) s->SetIsMove(true);
        engine.GetTime().timeScale = 0.0f;
        engine.Step(fc::Time::FIXED_FRAME);
    }
    fc::Vec3 Local(size_t i) const { return spines[i]->Object().LocalPosition(); }
    void Place(size_t i, float x, float y) { spines[i]->Object().SetLocalPosition({x, y, 0.0f}); }
};

TEST_F(PlayerSpineTest, ABodyWrapsOnlyPastTwoBeyondTheRightEdge) {
    // The design screen's width in single precision (640 x 0.01f), which makes the wrap
    // point the float 8.4f itself.
    const float rectX = spines[0]->RectX();
    ASSERT_EQ(rectX, 6.3999996f);
    const float wrapped = -rectX + 2.0f;
    EXPECT_NEAR(wrapped, -4.4f, 1e-6f);
    const struct {
        float x, after;
    } cases[] = {{8.41f, wrapped}, {8.4f, 8.4f}, {9.7f, wrapped}, {7.0f, 7.0f}};
    for (const auto& c : cases) {
        Place(1, c.x, 1.5f);
        engine.Step(fc::Time::FIXED_FRAME);
        EXPECT_EQ(Local(1).x, c.after) << c.x;
        EXPECT_EQ(Local(1).y, 1.5f) << "the wrap keeps the height";
    }
}

TEST_F(PlayerSpineTest, TheBodyEnteringTheViewTakesTheOtherOnesHeightAndSpeed) {
    // Body 0 leaves on the right, body 1 stands exactly at the left edge: not yet in view.
    Place(0, 6.5f, 3.0f);
    bodies[0]->SetVelocity({0.0f, -2.0f});
    Place(1, 0.0f, -1.0f);
    engine.Step(fc::Time::FIXED_FRAME);
    EXPECT_FALSE(spines[0]->IsScreen());
    EXPECT_FALSE(spines[1]->IsScreen());
    EXPECT_EQ(Local(1).y, -1.0f);

    Place(1, 0.01f, -1.0f);
    engine.Step(fc::Time::FIXED_FRAME);
    ASSERT_TRUE(spines[1]->IsScreen());
    EXPECT_EQ(Local(1).y, 3.0f);
    EXPECT_EQ(Local(1).x, 0.01f);
    EXPECT_EQ(bodies[1]->Velocity().y, -2.0f);

    // Leaving at the right edge, exactly at the screen width.
    Place(1, 6.4f, 3.0f);
    engine.Step(fc::Time::FIXED_FRAME);
    EXPECT_FALSE(spines[1]->IsScreen());
}

using CustomEnum::PlayerState;
using CustomEnum::PlayState;

// The real play scene a moment after the start: the character walks on the floor with body 0
// in view and body 1 out of it, line 1 above. Contacts are handed to a body directly, so that
// the physics does not add its own.
class PlayUnderWay {
public:
    PlayUnderWay() {
        fc::Screen::SetDeviceSize(640, 1136);
        fc::Random::Seed(1);
        fc::Input::Get().Reset();
        engine = std::make_unique<fc::Engine>();
        engine->RegisterScene("PlayScene", BuildPlayScene);
        engine->LoadSceneNow("PlayScene");
        Scene()->SetPlayState(PlayState::READY);
        for (int i = 0; i < 60 && Scene()->PlayState() != PlayState::PLAY; ++i)
            engine->Step(fc::Time::FIXED_FRAME);
    }
    ~PlayUnderWay() {
        engine.reset();
        fc::Input::Get().Reset();
    }
    PlayUnderWay(const PlayUnderWay&) = delete;
    PlayUnderWay& operator=(const PlayUnderWay&) = delete;

    PlayScene* Scene() const { return engine->FindObjectOfType<PlayScene>(); }
    Player* Character() const { return Scene()->m_player; }
    PlayerSpine* Spine(size_t i) const { return Character()->Spines()[i]; }
    // A solid block of line 1.
    Block* SolidBlock() const {
        for (Block* b : Scene()->m_blockLineMaker->BlockLines().front()->Blocks())
            if (!b->IsVisible()) return b;
        return nullptr;
    }

    TempDataDir dataDir;  // before the engine: the play's manager opens its saved data
    std::unique_ptr<fc::Engine> engine;
};

TEST(PlayerSpineContacts, TheFirstBlockContactAfterAJumpLandsOrLosesAndTheFloorNeverCounts) {
    enum class Body { InView, Hidden };
    const struct {
        const char* what;
        const char* tag;
        float normalY;
        Body body;
        bool groundBefore;
        PlayerState stateBefore;
        int score;
        bool aboveBottomMark;
        // outcome
        bool gameOver;
        bool groundAfter;
        PlayerState stateAfter;
        bool levelled;  // both bodies brought to this body's height
    } cases[] = {
        {"landing on top", "BLOCK", 0.9f, Body::InView, false, PlayerState::JUMP, 0, false,
         false, true, PlayerState::WALK, true},
        {"landing on top while walking", "BLOCK", 1.0f, Body::InView, false, PlayerState::WALK, 0,
         false, false, true, PlayerState::WALK, true},
        {"hidden body landing", "BLOCK", 1.0f, Body::Hidden, false, PlayerState::JUMP, 0, false,
         false, true, PlayerState::WALK, false},
        {"side, just too steep", "BLOCK", 0.89f, Body::InView, false, PlayerState::JUMP, 0, false,
         true, true, PlayerState::GAMEOVER, false},
        {"underside", "BLOCK", -1.0f, Body::InView, false, PlayerState::JUMP, 0, false, true, true,
         PlayerState::GAMEOVER, false},
        {"hidden body's side hit only marks", "BLOCK", 0.0f, Body::Hidden, false,
         PlayerState::JUMP, 0, false, false, true, PlayerState::JUMP, false},
        {"side hit after a block contact", "BLOCK", 0.0f, Body::InView, true, PlayerState::JUMP, 0,
         false, false, true, PlayerState::JUMP, false},
        {"underside after a block contact", "BLOCK", -1.0f, Body::InView, true, PlayerState::JUMP,
         0, false, false, true, PlayerState::JUMP, false},
        {"landing after a block contact does not end the jump", "BLOCK", 1.0f, Body::InView, true,
         PlayerState::JUMP, 0, false, false, true, PlayerState::JUMP, false},
        {"floor landing", "GROUND", 0.95f, Body::InView, false, PlayerState::JUMP, 0, false, false,
         false, PlayerState::WALK, false},
        {"floor, too steep", "GROUND", 0.94f, Body::InView, false, PlayerState::JUMP, 0, false,
         false, false, PlayerState::JUMP, false},
        {"floor side", "GROUND", 0.0f, Body::InView, false, PlayerState::JUMP, 0, false, false,
         false, PlayerState::JUMP, false},
        {"hidden body on the floor", "GROUND", 1.0f, Body::Hidden, false, PlayerState::JUMP, 0,
         false, false, false, PlayerState::WALK, false},
        // The floor lies below the bottom mark: with a score of 1 touching it loses.
        {"floor below the mark, score 0", "GROUND", 1.0f, Body::InView, false, PlayerState::WALK,
         0, false, false, false, PlayerState::WALK, false},
        {"floor below the mark, score 1", "GROUND", 1.0f, Body::InView, false, PlayerState::WALK,
         1, false, true, false, PlayerState::GAMEOVER, false},
        {"ignored block contact below the mark", "BLOCK", 1.0f, Body::InView, true,
         PlayerState::WALK, 1, false, true, true, PlayerState::GAMEOVER, false},
        {"hidden body below the mark", "BLOCK", 1.0f, Body::Hidden, false, PlayerState::WALK, 1,
         false, false, true, PlayerState::WALK, false},
        {"above the mark, score 1", "GROUND", 1.0f, Body::InView, false, PlayerState::WALK, 1,
         true, false, false, PlayerState::WALK, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlayUnderWay play;
        ASSERT_EQ(play.Scene()->PlayState(), PlayState::PLAY);
        ASSERT_TRUE(play.Spine(0)->IsScreen());
        ASSERT_FALSE(play.Spine(1)->IsScreen());
        PlayerSpine* body = play.Spine(c.body == Body::InView ? 0 : 1);
        PlayerSpine* other = play.Spine(c.body == Body::InView ? 1 : 0);
        Player* character = play.Character();
        if (c.stateBefore == PlayerState::JUMP) character->SetPlayerState(PlayerState::JUMP);
        ASSERT_EQ(character->PlayerState(), c.stateBefore);
        character->SetIsGround(c.groundBefore);
        play.Scene()->SetScore(c.score);
        // Apart, so that levelling shows; above the bottom mark (2.01 at the start) or on the
        // floor below it.
        const float bodyY = c.aboveBottomMark ? 3.0f : body->Object().LocalPosition().y;
        body->SetPositionY(bodyY);
        other->SetPositionY(bodyY + 0.5f);
        const float boxX = body->Box()->Offset().x;

        Block* block = play.SolidBlock();
        ASSERT_NE(block, nullptr);
        fc::Collision hit;
        hit.tag = c.tag;
        if (hit.tag == "BLOCK") {
            hit.gameObject = &block->Object();
            hit.collider = block->Box();
        }
        hit.ownCollider = body->Box();
        hit.contacts.push_back({{1.0f, 1.0f}, {std::sqrt(1.0f - c.normalY * c.normalY), c.normalY}});
        body->OnContactBegin(hit);

        EXPECT_EQ(play.Scene()->PlayState() == PlayState::GAMEOVER, c.gameOver);
        EXPECT_EQ(character->IsGround(), c.groundAfter);
        EXPECT_EQ(character->PlayerState(), c.stateAfter);
        EXPECT_EQ(other->Object().LocalPosition().y, c.levelled ? bodyY : bodyY + 0.5f);
        EXPECT_EQ(body->Object().LocalPosition().y, bodyY);
        // A losing body's collider slides left; nothing else moves it.
        EXPECT_FLOAT_EQ(body->Box()->Offset().x, c.gameOver ? boxX - 0.3f : boxX);
        // A solid block is only stood on or run into: it stays solid and whole.
        EXPECT_FALSE(block->IsCrash());
        EXPECT_FALSE(block->IsVisible());
        EXPECT_TRUE(block->Box()->Enabled());
        EXPECT_FALSE(block->Box()->IsTrigger());
    }
}

// A tap is read in the frame it goes down and the jump's impulse lands in that same frame: at
// its end both bodies rise at full speed, though the frame's physics step, which ran before the
// tap was read, has not moved them yet. The next step carries them up.
TEST(PlayerTap, TheJumpImpulseLandsInTheFrameThatReadsTheTap) {
    PlayUnderWay play;
    ASSERT_EQ(play.Scene()->PlayState(), PlayState::PLAY);
    // Settle on the floor first.
    for (int i = 0; i < 30; ++i) play.engine->Step(fc::Time::FIXED_FRAME);
    ASSERT_EQ(play.Character()->PlayerState(), PlayerState::WALK);

    std::vector<int64_t> jumpFrames;
    fc::Trace::SetListener([&](const nlohmann::json& e) {
        if (e["event"] == "playerState" && e["value"] == "JUMP") jumpFrames.push_back(e["frame"]);
    });
    std::array<float, 2> yBefore{};
    for (size_t i = 0; i < 2; ++i) yBefore[i] = play.Spine(i)->Object().Position().y;

    // One host frame, in the host's order: the clock, the input, the interface, the rest.
    auto hostFrame = [&](bool tap) {
        play.engine->BeginFrame(fc::Time::FIXED_FRAME);
        fc::Input::Get().BeginFrame();
        if (tap)
            fc::Input::Get().InjectTap(
                {fc::Canvas::TargetWidth() * 0.5f, fc::Canvas::TargetHeight() * 0.6f});
        fc::UiEventSystem::Process(*play.engine, fc::Input::Get());
        play.engine->RunFrame();
    };
    hostFrame(true);
    const int64_t tapFrame = play.engine->GetTime().frameCount;
    EXPECT_EQ(play.Character()->PlayerState(), PlayerState::JUMP);
    EXPECT_EQ(jumpFrames, std::vector<int64_t>{tapFrame});
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(play.Spine(i)->Body()->Velocity().y, Config::PLAYER_JUMP_ACCEL) << "body " << i;
        EXPECT_NEAR(play.Spine(i)->Object().Position().y, yBefore[i], 1e-4f) << "body " << i;
    }

    // The lifted finger of the next frame jumps no more; the bodies go up.
    hostFrame(false);
    fc::Trace::SetListener(nullptr);
    EXPECT_EQ(jumpFrames.size(), 1u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_GT(play.Spine(i)->Object().Position().y, yBefore[i] + 0.2f) << "body " << i;
}

}  // namespace
