/*
 * Drives rigid bodies and box colliders through a real Engine, one fixed frame at a time, and
 * checks which contacts and triggers reach the components on both sides. A test builds its scene
 * with the fixture's box helpers, adds a recording behaviour to the objects it watches, runs some
 * frames and then reads the recorded lists and the positions. Several tests change a transform, a
 * parent or a component between two runs, and the next step must already work with the new state.
 * The Box2D step timer is reached through static calls, so its sum and its switch outlive a single
 * test.
 */
#include "platform/physics/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/Engine.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/RigidBody.h"

namespace fc {
namespace {

// Keeps what the physics callbacks deliver so that a test can read it after the run. The optional
// hook is called after the entry is stored, so a hook that changes the collider can't lose the
// record. An unset hook is skipped, since calling an empty std::function throws.
class ContactProbe final : public Behaviour {
public:
    std::vector<Collision> contacts;
    // Tags rather than collider pointers, so a whole list can be compared with the expected names
    // in one check.
    std::vector<std::string> triggers;
    std::function<void(const Collision&)> onContact;
    std::function<void(BoxCollider&)> onTrigger;
    void OnContactBegin(const Collision& c) override {
        contacts.push_back(c);
        if (onContact) onContact(c);
    }
    void OnTriggerEntered(BoxCollider& other) override {
        triggers.push_back(other.Tag());
        if (onTrigger) onTrigger(other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    Engine engine;

    // Without a RigidBody on the object or a parent, the collider stands alone and doesn't fall.
    // Position, size and trigger flag are all set before the first step, which therefore meets the
    // finished box. The object itself is reached through Object() on the returned collider.
    BoxCollider* StaticBox(const std::string& tag, Vec3 pos, Vec2 size, bool trigger = false) {
        GameObject* o = engine.CreateObject(tag);
        o->SetTag(tag);
        o->SetLocalPosition(pos);
        auto* c = o->AddComponent<BoxCollider>();
        c->SetSize(size);
        c->SetIsTrigger(trigger);
        return c;
    }
    // The body answers to the tag PLAYER, which is what the other side's probe records. The
    // default box reaches 0.25 from its centre, the number behind the resting heights checked
    // below.
    std::pair<GameObject*, RigidBody*> DynamicBox(Vec3 pos, Vec2 size = {0.5f, 0.5f}) {
        GameObject* o = engine.CreateObject("body");
        o->SetTag("PLAYER");
        o->SetLocalPosition(pos);
        auto* rb = o->AddComponent<RigidBody>();
        o->AddComponent<BoxCollider>()->SetSize(size);
        return {o, rb};
    }
    // At 60 frames a second, 90 frames are 1.5 s of game time.
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) engine.Step(Time::FIXED_FRAME);
    }
};

TEST_F(PhysicsTest, FallingBoxGetsOneContactWithNormalsPointingAtEachReceiver) {
    BoxCollider* ground = StaticBox("GROUND", {0, 0, 0}, {10, 1});
    auto* groundProbe = ground->Object().AddComponent<ContactProbe>();
    auto [body, rb] = DynamicBox({0, 2, 0});
    auto* probe = body->AddComponent<ContactProbe>();
    Run(90);
    // The box lies on the ground for the rest of the run, and still there is one entry: a contact
    // is reported when it begins, not again in later frames.
    ASSERT_EQ(probe->contacts.size(), 1u);
    EXPECT_EQ(probe->contacts[0].tag, "GROUND");
    // The normal points at whoever receives the call: up for the body on top, down for the ground
    // below it.
    EXPECT_NEAR(probe->contacts[0].Normal().y, 1.0f, 1e-3f);
    ASSERT_EQ(groundProbe->contacts.size(), 1u);
    EXPECT_EQ(groundProbe->contacts[0].tag, "PLAYER");
    EXPECT_NEAR(groundProbe->contacts[0].Normal().y, -1.0f, 1e-3f);
    // Half the ground's height plus half the box: 0.5 + 0.25. The tolerance leaves room for the
    // small overlap that Box2D allows between resting shapes.
    EXPECT_NEAR(body->Position().y, 0.75f, 0.02f);
}

TEST_F(PhysicsTest, BodyRisingIntoABoxFromBelowGetsANegativeNormal) {
    StaticBox("BLOCK", {0, 2, 0}, {4, 0.5f});
    auto [body, rb] = DynamicBox({0, 0, 0});
    auto* probe = body->AddComponent<ContactProbe>();
    // With gravity off, the impulse alone carries the box up. Its top starts at 0.25 and the
    // block's underside is at 2 - 0.25 = 1.75, so there are 1.5 units to cover.
    rb->SetGravityScale(0.0f);
    rb->AddImpulse({0, 5});
    Run(60);
    ASSERT_EQ(probe->contacts.size(), 1u);
    EXPECT_EQ(probe->contacts[0].tag, "BLOCK");
    EXPECT_LT(probe->contacts[0].Normal().y, -0.9f);
}

TEST_F(PhysicsTest, ImpulseOnUnitMassGivesExactVelocityChange) {
    auto [body, rb] = DynamicBox({0, 0, 0}, {0.3f, 0.7f});
    // One step under gravity gives the body a speed of its own, so the impulse has to add to a
    // velocity that isn't zero. The box measures 0.3 x 0.7; a mass taken from its area, 0.21,
    // would miss the expected 15.5.
    Run(1);
    const Vec2 v = rb->Velocity();
    rb->AddImpulse({0, 15.5f - v.y});
    EXPECT_FLOAT_EQ(rb->Velocity().y, 15.5f);
}

TEST_F(PhysicsTest, SensorReportsToBothSidesAndDisabledColliderMakesNoContact) {
    BoxCollider* area = StaticBox("SCORE_BOX", {0, 0, 0}, {2, 2}, true);
    auto* areaProbe = area->Object().AddComponent<ContactProbe>();
    // Spans -1.75 to -1.25, just below the area, which ends at -1. If it were solid, the body
    // would come to rest at -1.25 + 0.25 = -1, well above the -2 asked for at the end.
    BoxCollider* off = StaticBox("BLOCK", {0, -1.5f, 0}, {4, 0.5f});
    off->SetEnabled(false);
    auto [body, rb] = DynamicBox({0, 2, 0});
    auto* probe = body->AddComponent<ContactProbe>();
    Run(90);
    // The body needs many frames to cross the area, yet either side hears of it once, on entry.
    EXPECT_EQ(probe->triggers, std::vector<std::string>{"SCORE_BOX"});
    EXPECT_EQ(areaProbe->triggers, std::vector<std::string>{"PLAYER"});
    EXPECT_TRUE(probe->contacts.empty());
    EXPECT_LT(body->Position().y, -2.0f);  // fell through the disabled block
}

TEST_F(PhysicsTest, SolidBlockSwitchedToTriggerByAHookLetsTheBodyPass) {
    BoxCollider* block = StaticBox("BLOCK", {0, 0, 0}, {4, 0.5f});
    auto [body, rb] = DynamicBox({0, 2, 0});
    auto* probe = body->AddComponent<ContactProbe>();
    // The collider in the collision is the other party, here the block. The hook changes it from
    // inside the contact callback, during the run, and the body must then fall on instead of
    // resting at 0.25 + 0.25 = 0.5.
    probe->onContact = [&](const Collision& c) { c.collider->SetIsTrigger(true); };
    Run(120);
    // Still one: passing through the block as a trigger adds no solid contact.
    EXPECT_EQ(probe->contacts.size(), 1u);
    EXPECT_TRUE(block->IsTrigger());
    EXPECT_LT(body->Position().y, -1.0f);
}

TEST_F(PhysicsTest, MovingTheTransformMovesTheBodyBeforeTheNextStep) {
    auto [body, rb] = DynamicBox({0, 0, 0});
    rb->SetGravityScale(0.0f);
    StaticBox("GATE", {3, 0, 0}, {0.5f, 0.5f}, true);
    auto* probe = body->AddComponent<ContactProbe>();
    // Lets the physics take up the body at the origin first, so that the move below changes a body
    // that already exists.
    Run(1);
    body->SetLocalPosition({3, 0, 0});
    Run(1);
    // The gate reaches from 2.75 to 3.25, so a body left at the origin would miss it. One step has
    // to both carry the new position over and report the overlap.
    EXPECT_EQ(probe->triggers, std::vector<std::string>{"GATE"});
    // The step must not write the old simulated position back over the moved transform.
    EXPECT_FLOAT_EQ(body->Position().x, 3.0f);
}

TEST_F(PhysicsTest, NoStepsWhileTimeScaleIsZero) {
    auto [body, rb] = DynamicBox({0, 5, 0});
    engine.GetTime().timeScale = 0.0f;
    Run(30);
    // Thirty engine frames pass, but at a time scale of zero none of them lets the body fall.
    EXPECT_FLOAT_EQ(body->Position().y, 5.0f);
    engine.GetTime().timeScale = 1.0f;
    Run(2);
    EXPECT_LT(body->Position().y, 5.0f);
}

TEST_F(PhysicsTest, Box2DStepsAreTimedOnlyWhileAskedFor) {
    DynamicBox({0, 5, 0});
    // Throws away whatever earlier tests have added to the shared sum.
    PhysicsWorld::TakeBox2DStepSeconds();
    Run(10);
    EXPECT_EQ(PhysicsWorld::TakeBox2DStepSeconds(), 0.0) << "off by default";
    PhysicsWorld::TimeBox2DSteps(true);
    Run(10);
    // Switched off before the checks, so the timer doesn't stay on for later tests.
    PhysicsWorld::TimeBox2DSteps(false);
    EXPECT_GT(PhysicsWorld::TakeBox2DStepSeconds(), 0.0);
    EXPECT_EQ(PhysicsWorld::TakeBox2DStepSeconds(), 0.0) << "taking starts the sum again";
}

TEST_F(PhysicsTest, ColliderOffsetShiftsTheBoxWithoutRestartingContacts) {
    BoxCollider* ground = StaticBox("GROUND", {0, 0, 0}, {10, 1});
    (void)ground;
    auto [body, rb] = DynamicBox({0, 1, 0});
    auto* probe = body->AddComponent<ContactProbe>();
    Run(60);
    ASSERT_EQ(probe->contacts.size(), 1u);
    auto* c = body->GetComponent<BoxCollider>();
    // The box slides 0.3 sideways and still lies well within the ground's width of 10, so the
    // touch goes on. Were the shifted box treated as a new one, a second contact would begin and
    // the count would be 2.
    c->SetOffset({c->Offset().x - 0.3f, 0});
    Run(30);
    EXPECT_EQ(probe->contacts.size(), 1u);
}

// A collider rides on the nearest active body of its object or its parents and otherwise
// stands on its own, whatever changed that since the last step.
TEST_F(PhysicsTest, ColliderFollowsItsBodyAsBodiesComeAndGoAndParentsChange) {
    auto [body, rb] = DynamicBox({0, 0, 0});
    rb->SetGravityScale(0.0f);
    GameObject* part = engine.CreateObject("part", body);
    part->SetLocalPosition({1, 0, 0});
    BoxCollider* c = part->AddComponent<BoxCollider>();
    GameObject* elsewhere = engine.CreateObject("elsewhere");
    // The rows build on one another: each change starts from the state the row before it left, so
    // they can't be reordered. Null in attached means that the collider stands alone.
    const struct {
        const char* step;
        std::function<void()> change;
        RigidBody* attached;
        // DynamicBox gave the body a collider too. With the rigid body disabled, that one and the
        // part's each stand alone, which makes 2; with the part under another root, it is the
        // rigid body plus the part's collider, again 2.
        int bodies;  // Box2D bodies: the rigid bodies and those of colliders standing alone
    } steps[] = {
        {"on the body's child", [] {}, rb, 1},
        {"body disabled", [&] { rb->SetEnabled(false); }, nullptr, 2},
        {"body enabled", [&] { rb->SetEnabled(true); }, rb, 1},
        {"moved to another root", [&] { part->SetParent(elsewhere); }, nullptr, 2},
        {"back under the body", [&] { part->SetParent(body); }, rb, 1},
    };
    for (const auto& st : steps) {
        st.change();
        Run(1);
        EXPECT_EQ(c->AttachedBody(), st.attached) << st.step;
        EXPECT_EQ(engine.Physics().BodyCount(), st.bodies) << st.step;
    }
    // A body on the collider's own object is nearer than the parent's and takes the collider over.
    // The count is 2 for the two rigid bodies, as no collider stands alone now.
    RigidBody* own = part->AddComponent<RigidBody>();
    own->SetGravityScale(0.0f);
    Run(1);
    EXPECT_EQ(c->AttachedBody(), own);
    EXPECT_EQ(engine.Physics().BodyCount(), 2);
}

// A static collider whose parent moves is carried along before the next step.
TEST_F(PhysicsTest, MovingAParentMovesItsStaticColliders) {
    GameObject* line = engine.CreateObject("line");
    GameObject* block = engine.CreateObject("block", line);
    block->SetTag("BLOCK");
    block->SetLocalPosition({0, 0, 0});
    block->AddComponent<BoxCollider>()->SetSize({4, 0.5f});
    auto [body, rb] = DynamicBox({0, 5, 0});
    auto* probe = body->AddComponent<ContactProbe>();
    // The block is simulated once at the origin before its parent moves, so a position read at
    // creation isn't enough to pass. If the move were missed, the body would rest at 0.5 instead
    // of 3.5.
    Run(1);
    line->SetLocalPosition({0, 3, 0});
    Run(90);
    ASSERT_EQ(probe->contacts.size(), 1u);
    EXPECT_NEAR(body->Position().y, 3.0f + 0.25f + 0.25f, 0.05f);  // resting on the moved block
}

// However far up the move was made, and after a change of parents, a trigger at rest is
// carried into a body that waits for it.
TEST_F(PhysicsTest, ATriggerIsCarriedByAMoveOfAnyParentAlsoAfterAChangeOfParents) {
    enum class Move { Parent, Grandparent, NewParent };
    const Move cases[] = {Move::Parent, Move::Grandparent, Move::NewParent};
    float x = 0.0f;
    for (Move m : cases) {
        // The objects of earlier rounds stay in the scene, so each case gets its own place 10
        // units further along.
        x += 10.0f;
        auto [body, rb] = DynamicBox({x, 0, 0});
        rb->SetGravityScale(0.0f);
        auto* probe = body->AddComponent<ContactProbe>();
        GameObject* grand = engine.CreateObject("grand");
        GameObject* parent = engine.CreateObject("parent", grand);
        GameObject* other = engine.CreateObject("other");
        // Placed before it gets its parent. The parents all sit at the origin, so the gate stays
        // at height 5 until one of them moves.
        BoxCollider* gate = StaticBox("GATE", {x, 5, 0}, {0.5f, 0.5f}, true);
        gate->Object().SetParent(parent);
        Run(2);
        ASSERT_TRUE(probe->triggers.empty());
        GameObject* moved = m == Move::Parent ? parent : m == Move::Grandparent ? grand : other;
        if (m == Move::NewParent) {
            gate->Object().SetParent(other);
            // A step between the new parent and its move, so that the move arrives as a change of
            // its own and not together with the change of parents.
            Run(1);
        }
        // Takes the gate from height 5 to 0, right onto the waiting body, without touching the
        // gate's own transform.
        moved->SetLocalPosition({0, -5, 0});
        Run(1);
        EXPECT_EQ(probe->triggers, std::vector<std::string>{"GATE"}) << static_cast<int>(m);
    }
}

}  // namespace
}  // namespace fc
