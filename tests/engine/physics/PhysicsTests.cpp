/*
 * Checks physics by playing small scenes on the fixture's clock and comparing the outcome with
 * values worked out by hand. Most tests build their objects through StaticBox and FloatingBody,
 * run them with Steps, then read the body, a ContactCounter or a raycast. Steps counts frames, and
 * a frame is one fixed step unless the test sets another frame time. Raycasts double as a probe
 * for where a collider really is, and several tests cast with no step in between to show that a
 * query sees the latest change. Layer settings are global to Physics, so tests that alter them
 * rely on the fixture's reset before and after.
 */
#include <cmath>
#include <fstream>

#include "PhysicsFixture.h"
#include "engine/core/ContentError.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace Engine;
using PhysicsTest::ContactCounter;

namespace {

class PhysicsTests : public PhysicsTest::Fixture {};

// Builds a box without a Rigidbody, which is what makes it static. Size is the full edge length,
// so a box of 1 at z = 2 has its near face at z = 1.5.
GameObject* StaticBox(const char* name, Vector3 at, Vector3 size, int layer = 0,
                      bool trigger = false) {
    GameObject* go = GameObject::Create(name);
    go->SetLayer(layer);
    go->transform()->SetPosition(at);
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize(size);
    box->SetIsTrigger(trigger);
    return go;
}

// Makes a body at the origin with gravity off and no collider, so it touches nothing until the
// test adds one. Callers reach the object through the returned body's gameObject().
Rigidbody* FloatingBody(const char* name, float mass) {
    GameObject* go = GameObject::Create(name);
    auto* rb = go->AddComponent<Rigidbody>();
    rb->SetMass(mass);
    rb->SetUseGravity(false);
    return rb;
}

// ---------------------------------------------------------------------------------------------
// Force modes: one step of 0.02 s on a 2 kg body, gravity off, no drag.

struct ForceCase {
    ForceMode mode;
    float expected;  // x velocity after one step for a push of 10 along x
    // The formula behind the expected value, shown by SCOPED_TRACE when the case fails.
    const char* why;
};
// The mode's name, so that a failure and the test's name say which case it was.
const char* ForceModeName(ForceMode mode) {
    switch (mode) {
        case ForceMode::Force:
            return "Force";
        case ForceMode::Acceleration:
            return "Acceleration";
        case ForceMode::Impulse:
            return "Impulse";
        case ForceMode::VelocityChange:
            return "VelocityChange";
    }
    // Reached for a value outside the four cases; the switch has no default, so compilers that
    // warn about unhandled enumerators can point out a new mode.
    return "Unknown";
}
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const ForceCase& c, std::ostream* os) {
    *os << ForceModeName(c.mode);
}

class ForceModeTest : public PhysicsTest::Fixture,
                      public ::testing::WithParamInterface<ForceCase> {};

// Starts the body at 1 along x so that a mode which overwrites velocity instead of adding to it
// would show. For Force the push adds 10 / 2 * 0.02 = 0.1, so x reads 1.1 after the step, and the
// two steps together move the body 2 * 0.02 * 1.1 = 0.044.
TEST_P(ForceModeTest, OneStepMatchesTheHandComputedVelocity) {
    const ForceCase& c = GetParam();
    SCOPED_TRACE(c.why);
    Rigidbody* rb = FloatingBody("Body", 2.0f);
    rb->SetVelocity({1.0f, 0.0f, 0.0f});
    rb->AddForce({10.0f, 0.0f, 0.0f}, c.mode);
    rb->AddForce({0.0f, 0.0f, 4.0f}, c.mode);  // a second push adds up, along its own axis
    // Gathered, not applied: the velocity reads the same until the step.
    EXPECT_FLOAT_EQ(rb->velocity().x, 1.0f);
    Steps(1);
    EXPECT_NEAR(rb->velocity().x, 1.0f + c.expected, 1e-5f);
    // The sideways push is 4 against 10 along x, so every mode must give 0.4 of the x change.
    EXPECT_NEAR(rb->velocity().z, c.expected * 0.4f, 1e-5f);
    Steps(1);  // applied once only
    EXPECT_NEAR(rb->velocity().x, 1.0f + c.expected, 1e-5f);
    // The body moved by what the two steps' velocities say.
    EXPECT_NEAR(rb->transform()->position().x, 2 * 0.02f * (1.0f + c.expected), 1e-4f);
}

// The expected changes come to 0.1, 0.2, 5 and 10, all different, so a mode handled as one of the
// others fails. The lambda's result becomes part of the test's name, so it must be unique within
// the suite and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceModeTest,
    ::testing::Values(ForceCase{ForceMode::Force, 10.0f / 2.0f * 0.02f, "F / m * dt"},
                      ForceCase{ForceMode::Acceleration, 10.0f * 0.02f, "a * dt, mass ignored"},
                      ForceCase{ForceMode::Impulse, 10.0f / 2.0f, "J / m"},
                      ForceCase{ForceMode::VelocityChange, 10.0f, "dv, mass ignored"}),
    [](const auto& info) { return std::string(ForceModeName(info.param.mode)); });

// The two bodies have no colliders, so they can share the origin without affecting each other.
// Fifty steps are one second: the falling body reaches -9.81 and y = -9.81 * 0.0004 * 1275 =
// -5.003. The exact parabola would give -4.905, far outside the tolerance, so this pins the
// integration scheme and not merely gravity.
TEST_F(PhysicsTests, KinematicBodiesIgnoreForcesAndGravityFallsByTheStep) {
    Rigidbody* kin = FloatingBody("Kinematic", 1.0f);
    kin->SetIsKinematic(true);
    kin->AddForce({0, 100, 0}, ForceMode::VelocityChange);
    GameObject* go = GameObject::Create("Falling");
    // Mass and gravity are left at their defaults here, so the test also relies on a new body
    // having gravity on.
    auto* falling = go->AddComponent<Rigidbody>();
    Steps(50);
    EXPECT_EQ(kin->velocity(), Vector3{});
    EXPECT_EQ(kin->transform()->position(), Vector3{});
    // Semi-implicit Euler at 0.02 s: v_n = -g n dt, y_n = -g dt^2 n(n+1)/2.
    EXPECT_NEAR(falling->velocity().y, -9.81f, 1e-3f);
    EXPECT_NEAR(go->transform()->position().y, -9.81f * 0.02f * 0.02f * 50 * 51 / 2, 1e-3f);
}

// Each step divides the velocity by 1 + 5 * 0.02 = 1.1, so ten steps leave 10 / 1.1^10, about
// 3.855. True exponential decay would leave about 3.679, which the tolerance tells apart.
TEST_F(PhysicsTests, DragSlowsByOneOverOnePlusDragTimesStep) {
    Rigidbody* rb = FloatingBody("Body", 1.0f);
    rb->SetDrag(5.0f);
    rb->SetVelocity({10, 0, 0});
    Steps(10);
    EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(1.0f / (1.0f + 5.0f * 0.02f), 10.0f), 1e-3f);
}

// The move sets where the body is and the velocity still carries it during the same step. With a
// target of (3, 0, 0) and 5 along z it ends at z = 5 * 0.02 = 0.1, not at the target's 0.
TEST_F(PhysicsTests, MovePositionPlacesADynamicBodyAndKeepsItsVelocity) {
    Rigidbody* rb = FloatingBody("Body", 1.0f);
    rb->SetVelocity({0, 0, 5});
    rb->MovePosition({3, 0, 0});
    Steps(1);
    EXPECT_NEAR(rb->position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(rb->position().z, 5 * 0.02f, 1e-5f);
    EXPECT_NEAR(rb->velocity().z, 5.0f, 1e-5f);
    EXPECT_NEAR(rb->transform()->position().x, 3.0f, 1e-5f);
}

// The box reaches 0.5 from its centre and the ball's near side is at 1.2 - 0.5 = 0.7, leaving a
// gap of 0.2. At 0.05 a step the pusher closes it by the fourth step, and the remaining steps push
// the ball along.
TEST_F(PhysicsTests, KinematicMovePositionSweepsAndPushesADynamicBody) {
    Rigidbody* pusher = FloatingBody("Pusher", 1.0f);
    pusher->SetIsKinematic(true);
    pusher->gameObject()->AddComponent<BoxCollider>();
    Rigidbody* ball = FloatingBody("Ball", 1.0f);
    ball->gameObject()->AddComponent<SphereCollider>();
    // The collider is added at the origin, inside the pusher, but no step runs before this move,
    // so the overlap must leave no trace.
    ball->transform()->SetPosition({1.2f, 0, 0});
    for (int i = 1; i <= 10; ++i) {
        // A kinematic body gets its velocity from the distance moved in the step: 0.05 / 0.02 =
        // 2.5. The target is therefore renewed before each step.
        pusher->MovePosition({0.05f * float(i), 0, 0});
        Steps(1);
    }
    EXPECT_NEAR(pusher->velocity().x, 2.5f, 1e-3f);  // derived from the move
    EXPECT_GT(ball->velocity().x, 0.5f);
    EXPECT_NEAR(pusher->transform()->position().x, 0.5f, 1e-5f);
}

// ---------------------------------------------------------------------------------------------
// Triggers

TEST_F(PhysicsTests, TriggerEnterStayExitThroughAVolumeAtFixedSteps) {
    // The volume's half size and the mover's radius add up to 1, the distance at which overlap
    // starts. x is -1.05 at k = 20, -0.95 at 21, 0.95 at 40 and 1.05 at 41. The odd 0.05 in the
    // start keeps every position clear of exact touching, where rounding would decide the result.
    GameObject* volume = StaticBox("Volume", {0, 0, 0}, {1, 1, 1}, 0, true);
    auto* volumeCounts = volume->AddComponent<ContactCounter>();
    Rigidbody* rb = FloatingBody("Mover", 1.0f);
    rb->SetIsKinematic(true);
    rb->gameObject()->AddComponent<SphereCollider>();  // radius 0.5
    auto* moverCounts = rb->gameObject()->AddComponent<ContactCounter>();
    // x_k = -3.05 + 0.1 k overlaps the volume (|x| < 1) for k = 21 ... 40: twenty steps.
    std::vector<int> enterStep, exitStep;
    for (int k = 1; k <= 60; ++k) {
        rb->MovePosition({-3.05f + 0.1f * float(k), 0, 0});
        // Both counts are taken before the step so that a change can be pinned to step k.
        int before = volumeCounts->triggerEnter, exitsBefore = volumeCounts->triggerExit;
        Steps(1);
        if (volumeCounts->triggerEnter != before) enterStep.push_back(k);
        if (volumeCounts->triggerExit != exitsBefore) exitStep.push_back(k);
    }
    // Comparing the whole list checks the step and also that there was no second enter; a repeat
    // would add another entry.
    EXPECT_EQ(enterStep, std::vector<int>{21});
    EXPECT_EQ(exitStep, std::vector<int>{41});
    // Both objects must hear the same events, though just one of them is a trigger and the other
    // is kinematic.
    for (ContactCounter* c : {volumeCounts, moverCounts}) {
        EXPECT_EQ(c->triggerEnter, 1);
        EXPECT_EQ(c->triggerStay, 20);  // once per step of overlap, the enter step included
        EXPECT_EQ(c->triggerExit, 1);
        EXPECT_EQ(c->collisionEnter, 0);
    }
    EXPECT_EQ(volumeCounts->log, (std::vector<std::string>{"enter:Mover", "exit:Mover"}));
}

TEST_F(PhysicsTests, TriggerStayRunsOncePerStepEvenWithTwoStepsPerFrame) {
    // A frame of 0.04 s holds two fixed steps of 0.02 s, so from here on Steps(1) means two steps.
    EngineLoop::SetFixedFrameTime(0.04);
    GameObject* volume = StaticBox("Volume", {0, 0, 0}, {4, 4, 4}, 0, true);
    auto* counts = volume->AddComponent<ContactCounter>();
    Rigidbody* rb = FloatingBody("Inside", 1.0f);
    rb->gameObject()->AddComponent<SphereCollider>();
    Steps(5);  // ten steps
    EXPECT_EQ(counts->triggerEnter, 1);
    // Five frames of two steps give ten stays, the step of the enter included. A stay sent once
    // per frame would give 5.
    EXPECT_EQ(counts->triggerStay, 10);
}

// Neither object has a Rigidbody, so the pair reports nothing although the two boxes overlap
// completely.
TEST_F(PhysicsTests, StaticCollidersAloneNeverTrigger) {
    GameObject* volume = StaticBox("Volume", {0, 0, 0}, {2, 2, 2}, 0, true);
    auto* counts = volume->AddComponent<ContactCounter>();
    StaticBox("Wall", {0, 0, 0}, {1, 1, 1});
    Steps(3);
    EXPECT_EQ(counts->triggerEnter, 0);
}

// Follows one contact through deactivation, reactivation and destruction, with the volume as the
// listener that remains. Each way of leaving must yield exactly one exit, and coming back must
// count as a new enter.
TEST_F(PhysicsTests, DeactivatingAnObjectInsideATriggerEndsTheContactForTheOtherSide) {
    GameObject* volume = StaticBox("Volume", {0, 0, 0}, {4, 4, 4}, 0, true);
    auto* counts = volume->AddComponent<ContactCounter>();
    Rigidbody* rb = FloatingBody("Inside", 1.0f);
    rb->gameObject()->AddComponent<SphereCollider>();
    Steps(2);
    ASSERT_EQ(counts->triggerEnter, 1);
    rb->gameObject()->SetActive(false);
    // No step has run since SetActive, so the exit must be delivered from within that call.
    EXPECT_EQ(counts->triggerExit, 1);
    Steps(3);
    // Still the two stays from before the deactivation: the three steps since then must add none,
    // nor a second exit.
    EXPECT_EQ(counts->triggerStay, 2);
    EXPECT_EQ(counts->triggerExit, 1);
    rb->gameObject()->SetActive(true);
    Steps(1);
    EXPECT_EQ(counts->triggerEnter, 2);
    // Destroy is followed by steps before the exit is checked, since it need not take effect at
    // once.
    Object::Destroy(rb->gameObject());
    Steps(2);
    EXPECT_EQ(counts->triggerExit, 2);
    // The counter reads the other object's name inside the callback, so the destroyed object must
    // still be readable while its exit is delivered.
    EXPECT_EQ(counts->log.back(), "exit:Inside");
}

// The three victims start at the origin, inside the volume and inside one another, so an object
// destroyed by one callback can still be part of other contacts from the same step. The step must
// get through those, and in the end no victim may be found.
TEST_F(PhysicsTests, ACallbackThatDestroysTheOtherObjectIsSafe) {
    struct Killer : Behaviour {
        void OnTriggerEnter(Collider* other) override { Object::Destroy(other->gameObject()); }
    };
    GameObject* volume = StaticBox("Volume", {0, 0, 0}, {4, 4, 4}, 0, true);
    volume->AddComponent<Killer>();
    for (int i = 0; i < 3; ++i) {
        Rigidbody* rb = FloatingBody("Victim", 1.0f);
        rb->gameObject()->AddComponent<SphereCollider>();
    }
    Steps(3);
    EXPECT_EQ(GameObject::Find("Victim"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Collisions and the layer matrix

TEST_F(PhysicsTests, CollisionEnterStayExitWithContactPointsOnTheGround) {
    // The ground's top lies at y = 0 and the ball's underside starts at 0.5. Falling that far
    // takes about 16 steps, so 60 leave ample time for stays and for the ball to come to rest with
    // its centre at 0.5.
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    auto* groundCounts = ground->AddComponent<ContactCounter>();
    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({0, 1, 0});
    auto* rb = ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>();
    auto* ballCounts = ball->AddComponent<ContactCounter>();
    Steps(60);
    EXPECT_EQ(ballCounts->collisionEnter, 1);
    EXPECT_GT(ballCounts->collisionStay, 20);
    EXPECT_EQ(groundCounts->collisionEnter, 1);
    // ContactCounter overwrites lastCollision on each enter and stay, so this describes the ball's
    // latest step of contact and not the moment of impact.
    const Collision& c = ballCounts->lastCollision;
    EXPECT_EQ(c.gameObject, ground);
    // The ground has no Rigidbody, so the ball's side gets null here, while the ground's side gets
    // the ball's body.
    EXPECT_EQ(c.rigidbody, nullptr);
    ASSERT_GT(c.contactCount(), 0);
    EXPECT_NEAR(c.GetContact(0).normal.y, 1.0f, 1e-3f);  // from the ground toward the ball
    EXPECT_NEAR(c.GetContact(0).point.y, 0.0f, 0.02f);
    EXPECT_EQ(groundCounts->lastCollision.rigidbody, rb);
    // Each side's normal points from the other object toward itself, so the ground sees the ball's
    // normal reversed.
    EXPECT_NEAR(groundCounts->lastCollision.GetContact(0).normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
    // At 10 upward the ball climbs well clear of the ground within the ten steps, which ends the
    // contact once.
    rb->SetVelocity({0, 10, 0});
    Steps(10);
    EXPECT_EQ(ballCounts->collisionExit, 1);
    EXPECT_EQ(ballCounts->log, (std::vector<std::string>{"center:Ground", "cexit:Ground"}));
}

// More bodies touching at once than the world keeps contact room for up front (256): the ones
// past it are looked after all the same.
TEST_F(PhysicsTests, MoreContactsThanTheWorldSetsAsideAllCollide) {
    // Balls stand in rows of 20, 3 apart with a radius of 0.5, so they touch the ground but not
    // each other. That makes 300 separate contacts. From y = 0.6 the drop of 0.1 takes about 7
    // steps, so all of them land at nearly the same time and stay down together.
    StaticBox("Ground", {0, -0.5f, 0}, {200, 1, 200});
    std::vector<std::pair<GameObject*, ContactCounter*>> balls;
    for (int i = 0; i < 300; ++i) {
        GameObject* ball = GameObject::Create("Ball " + std::to_string(i));
        ball->transform()->SetPosition({float(i % 20) * 3 - 30, 0.6f, float(i / 20) * 3 - 30});
        ball->AddComponent<Rigidbody>();
        ball->AddComponent<SphereCollider>();
        balls.emplace_back(ball, ball->AddComponent<ContactCounter>());
    }
    Steps(30);
    for (auto& [ball, counts] : balls) {
        SCOPED_TRACE(ball->GetName());
        EXPECT_EQ(counts->collisionEnter, 1);
        EXPECT_NEAR(ball->transform()->position().y, 0.5f, 0.03f);
    }
}

// One setting of the layer pair and what must come of it; a ball that does not land falls through.
struct MatrixCase {
    bool ignore;
    bool landsOnGround;
};
const char* MatrixCaseName(const MatrixCase& c) {
    return c.ignore ? "Ignored" : "Colliding";
}
void PrintTo(const MatrixCase& c, std::ostream* os) {
    *os << MatrixCaseName(c);
}

class CollisionMatrixTest : public PhysicsTest::Fixture,
                            public ::testing::WithParamInterface<MatrixCase> {};

// Sets the pair as (9, 3) and reads it as (3, 9), since the matrix must not depend on the order.
TEST_P(CollisionMatrixTest, IgnoredLayersPassThrough) {
    Physics::IgnoreLayerCollision(9, 3, GetParam().ignore);
    EXPECT_EQ(Physics::GetIgnoreLayerCollision(3, 9), GetParam().ignore);
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20}, 9);
    auto* counts = ground->AddComponent<ContactCounter>();
    GameObject* ball = GameObject::Create("Ball");
    ball->SetLayer(3);
    ball->transform()->SetPosition({0, 1, 0});
    ball->AddComponent<Rigidbody>();
    ball->AddComponent<SphereCollider>();
    Steps(60);
    // The two outcomes lie far apart: a landed ball rests near 0.5, while one that falls freely
    // for 60 steps from y = 1 ends near -6.2.
    const bool landed = std::fabs(ball->transform()->position().y - 0.5f) < 0.05f;
    EXPECT_EQ(landed, GetParam().landsOnGround);
    EXPECT_EQ(counts->collisionEnter, GetParam().landsOnGround ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Matrix, CollisionMatrixTest,
                         ::testing::Values(MatrixCase{false, true}, MatrixCase{true, false}),
                         [](const auto& info) { return std::string(MatrixCaseName(info.param)); });

// The body sits still inside the volume throughout, so the layer is the one thing that can start
// the contact. Moving from layer 7 to 0 must be noticed without any motion.
TEST_F(PhysicsTests, ChangingAnObjectsLayerAtRunTimeRefilters) {
    Physics::IgnoreLayerCollision(7, 8);
    GameObject* volume = StaticBox("Fan", {0, 0, 0}, {4, 4, 4}, 8, true);
    auto* counts = volume->AddComponent<ContactCounter>();
    Rigidbody* rb = FloatingBody("Skirt", 1.0f);
    rb->gameObject()->AddComponent<SphereCollider>();
    // Set after the collider was added but before the first step, so the layer in force at the
    // step has to count, not the one the collider was created with.
    rb->gameObject()->SetLayer(7);
    Steps(2);
    EXPECT_EQ(counts->triggerEnter, 0);
    rb->gameObject()->SetLayer(0);
    Steps(2);
    EXPECT_EQ(counts->triggerEnter, 1);
}

TEST_F(PhysicsTests, TheShippedLayerSettingsLoad) {
    // The macro is a string literal, joined to the path at compile time.
    Physics::LoadLayerSettings(BILLOW_SOURCE_DIR "/content/physics/LayerCollisionMatrix.json");
    struct Named {
        int layer;
        const char* name;
    };
    for (Named n : {Named{6, "Obstacle"}, Named{7, "Skirt"}, Named{8, "Fan"}, Named{9, "Ground"},
                    Named{11, "Limb"}, Named{12, "BlowUp"}}) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(Physics::NameToLayer(n.name), n.layer);
        EXPECT_EQ(Physics::LayerToName(n.layer), n.name);
    }
    // Ground is layer 9, and 1 << 9 is 512.
    EXPECT_EQ(Physics::GetMask({"Ground"}), 512);
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(11, 3));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(7, 8));
}

TEST_F(PhysicsTests, ABadLayerFileIsRejectedAndChangesNothing) {
    // Serves as a marker: a loader that cleared the matrix before finding the error would lose
    // this pair.
    Physics::IgnoreLayerCollision(1, 2);
    // Each text breaks one rule: syntax, a number too large for a double, a layer that a 32-bit
    // mask cannot hold, an empty name, the same layer given twice as 8 and 08, an unknown name, or
    // a pair with one member. 4294967299 is 2^32 + 3 and would wrap to 3; -4294967295 would wrap
    // to 1.
    const char* bad[] = {
        "not json",
        R"({"layers": {"3": 1e999}})",
        R"({"layers": {"40": "TooHigh"}})",
        R"({"layers": {"3": ""}})",
        R"({"layers": {"8": "Fan", "08": "Goal"}})",
        R"({"ignoreCollisions": [["Nowhere", 1]]})",
        R"({"ignoreCollisions": [["", 1]]})",
        R"({"ignoreCollisions": [[1]]})",
        R"({"layers": {"3": "Player"}, "ignoreCollisions": [[3, 99]]})",
        // Numbers that wrap to a layer when cut to 32 bits.
        R"({"layers": {"3": "Player"}, "ignoreCollisions": [[4294967299, 1]]})",
        R"({"layers": {"3": "Player"}, "ignoreCollisions": [[-4294967295, 2]]})",
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Physics::LoadLayerSettingsFromText(text, "layers.json"), ContentError);
        EXPECT_TRUE(Physics::GetIgnoreLayerCollision(1, 2));
        // Several texts name layer 3 correctly before their bad pair, so nothing may be applied
        // until the whole text has passed.
        EXPECT_EQ(Physics::NameToLayer("Player"), -1);
    }
}

// ---------------------------------------------------------------------------------------------
// Raycasts

TEST_F(PhysicsTests, RaycastHitsOnlyMaskedLayers) {
    // The near faces lie at z = 1.5, 4.5 and 7.5, which are the distances expected below. No step
    // runs before the casts, so the query itself must pick up the new boxes.
    StaticBox("Near", {0, 0, 2}, {1, 1, 1}, 0);
    StaticBox("Ground", {0, 0, 5}, {1, 1, 1}, 9);
    StaticBox("Fan", {0, 0, 8}, {1, 1, 1}, 8, true);
    struct Case {
        int32_t mask;
        QueryTriggerInteraction triggers;
        const char* hit;  // nullptr: no hit
        float distance;
    };
    // With UseGlobal the Fan is hit although it is a trigger; Ignore leaves it out. When a mask
    // holds two layers the nearer box wins, and boxes outside the mask do not block the ray.
    const Case cases[] = {
        {Physics::kAllLayers, QueryTriggerInteraction::UseGlobal, "Near", 1.5f},
        {1 << 9, QueryTriggerInteraction::UseGlobal, "Ground", 4.5f},
        {1 << 8, QueryTriggerInteraction::UseGlobal, "Fan", 7.5f},
        {1 << 8, QueryTriggerInteraction::Ignore, nullptr, 0},
        {(1 << 8) | (1 << 9), QueryTriggerInteraction::UseGlobal, "Ground", 4.5f},
        {1 << 12, QueryTriggerInteraction::UseGlobal, nullptr, 0},
        {0, QueryTriggerInteraction::UseGlobal, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        RaycastHit hit;
        bool got = Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, c.mask, c.triggers);
        ASSERT_EQ(got, c.hit != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.collider->gameObject()->GetName(), c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
    // A length of 1 ends short of the first face at 1.5.
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 1.0f));  // too short
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}).size(), 3u);
}

// Scenery that stood still for many steps is skipped by the step's sync until something of it
// changes: a move, a new parent, its parent's move, a new layer each reach the world at the
// next step.
TEST_F(PhysicsTests, SettledSceneryStillFollowsMovesParentsAndLayers) {
    GameObject* box = StaticBox("Box", {0, 0, 5}, {1, 1, 1}, 0);
    GameObject* holder = GameObject::Create("Holder");
    holder->transform()->SetPosition({0, 0, 20});
    // Gives the z of the nearest face ahead of the origin. The ray runs toward positive z, so -1
    // cannot be mistaken for a hit.
    auto hitAt = [](int32_t mask) {
        RaycastHit hit;
        return Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, 100.0f, mask) ? hit.point.z : -1.0f;
    };
    // Lets the box settle first; a change made straight after creation would not show that a
    // skipped object is picked up again.
    Steps(5);
    EXPECT_NEAR(hitAt(Physics::kAllLayers), 4.5f, 1e-3f);

    box->transform()->SetPosition({0, 0, 9});
    Steps(1);
    EXPECT_NEAR(hitAt(Physics::kAllLayers), 8.5f, 1e-3f) << "moved";

    Steps(5);
    // Passing false keeps the local position instead of the world one, so the box jumps to 20 + 9
    // = 29 with its near face at 28.5.
    box->transform()->SetParent(holder->transform(), false);  // local (0, 0, 9) under z = 20
    Steps(1);
    EXPECT_NEAR(hitAt(Physics::kAllLayers), 28.5f, 1e-3f) << "reparented";
    // Only the holder is touched here; the box's own local values stay as they are, yet its face
    // must move to 30 + 9 - 0.5 = 38.5.
    holder->transform()->SetPosition({0, 0, 30});
    Steps(1);
    EXPECT_NEAR(hitAt(Physics::kAllLayers), 38.5f, 1e-3f) << "its parent moved";

    // A settled trigger moved onto a layer that meets the body resting inside it.
    Physics::IgnoreLayerCollision(7, 8);
    // Placed at y = 10, out of the way of the ray along z.
    GameObject* fan = StaticBox("Fan", {0, 10, 0}, {4, 4, 4}, 8, true);
    auto* counts = fan->AddComponent<ContactCounter>();
    Rigidbody* rb = FloatingBody("Skirt", 1.0f);
    rb->transform()->SetPosition({0, 10, 0});
    rb->gameObject()->AddComponent<SphereCollider>();
    rb->gameObject()->SetLayer(7);
    Steps(5);
    EXPECT_EQ(counts->triggerEnter, 0);
    // This time the trigger changes layer, not the body, and neither of them moves.
    fan->SetLayer(0);
    Steps(1);
    EXPECT_EQ(counts->triggerEnter, 1) << "new layer";
}

TEST_F(PhysicsTests, GroundProbeFindsTheChildColliderOfABody) {
    // A body with colliders on itself and a child: the hit names the child that was struck.
    GameObject* root = GameObject::Create("Body");
    // The foot's box spans x from 2.5 to 3.5 and the body's own sphere ends at 0.5, so each ray
    // can strike just one of them.
    root->AddComponent<Rigidbody>()->SetIsKinematic(true);
    root->AddComponent<SphereCollider>();
    GameObject* foot = GameObject::Create("Foot", root->transform());
    foot->transform()->SetLocalPosition({3, 0, 0});
    foot->AddComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({3, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), foot);
    // The foot has no Rigidbody of its own; its collider belongs to the body on the parent, and
    // the hit reports that one.
    EXPECT_EQ(hit.rigidbody, root->GetComponent<Rigidbody>());
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject(), root);
}

// ---------------------------------------------------------------------------------------------
// Sizes at run time

float TopOf(float x = 0) {
    // Measures the highest surface in the column at x by casting down from y = 50. A miss gives
    // -1000, far below any surface in these tests. Shapes set apart along x can be measured one by
    // one.
    RaycastHit hit;
    if (!Physics::Raycast({x, 50, 0}, {0, -1, 0}, hit)) return -1000.0f;
    return hit.point.y;
}

// No step runs in this test, so each change must reach the world by the next query. The box traced
// through: half of 1 is 0.5; the parent's 4 makes it 2; the child's -0.5 gives a world scale of -2
// and a half size of 1; size 3 makes that 3. The centre then moves to 1 * -2 = -2, which puts the
// top at -2 + 3 = 1.
TEST_F(PhysicsTests, ColliderFollowsScaleSizeAndEnabledChanges) {
    GameObject* parent = GameObject::Create("Parent");
    GameObject* go = GameObject::Create("Box", parent->transform());
    auto* box = go->AddComponent<BoxCollider>();
    EXPECT_NEAR(TopOf(), 0.5f, 1e-4f);
    parent->transform()->SetLocalScale({1, 4, 1});  // lossy scale from a parent
    EXPECT_NEAR(TopOf(), 2.0f, 1e-4f);
    go->transform()->SetLocalScale({1, -0.5f, 1});  // mirrored: the size stays positive
    EXPECT_NEAR(TopOf(), 1.0f, 1e-4f);
    box->SetSize({1, 3, 1});
    EXPECT_NEAR(TopOf(), 3.0f, 1e-4f);
    box->SetCenter({0, 1, 0});  // in local units: 1 * -2 in the world
    EXPECT_NEAR(TopOf(), 1.0f, 1e-4f);
    box->SetEnabled(false);
    EXPECT_EQ(TopOf(), -1000.0f);
    // Enabling must bring back the size and centre set earlier, not the defaults.
    box->SetEnabled(true);
    EXPECT_NEAR(TopOf(), 1.0f, 1e-4f);

    GameObject* ball = GameObject::Create("Ball");
    ball->transform()->SetPosition({10, 0, 0});
    ball->transform()->SetLocalScale({1, 2, 3});
    auto* sphere = ball->AddComponent<SphereCollider>();
    EXPECT_NEAR(TopOf(10), 1.5f, 1e-3f);  // radius 0.5 times the largest axis
    sphere->SetRadius(1.0f);
    EXPECT_NEAR(TopOf(10), 3.0f, 1e-3f);

    GameObject* pill = GameObject::Create("Capsule");
    pill->transform()->SetPosition({20, 0, 0});
    pill->transform()->SetLocalScale({1, 2, 1});
    auto* capsule = pill->AddComponent<CapsuleCollider>();
    EXPECT_NEAR(TopOf(20), 2.0f, 1e-3f);  // height 2 along y, scaled by 2
    capsule->SetDirection(CapsuleCollider::XAxis);
    EXPECT_NEAR(TopOf(20), 1.0f, 1e-3f);  // lying along x: radius 0.5 times y's 2
}

TEST_F(PhysicsTests, AScaledTriggerOnABodyGrowsWithItsTransform) {
    // The grind colliders grow with the skirt: a trigger riding a body follows its scale.
    GameObject* volume = StaticBox("Rail", {3, 0, 0}, {1, 1, 1});
    // The listener sits on the solid rail; the trigger is the sphere, and both sides of such a
    // pair hear trigger callbacks.
    auto* rail = volume->AddComponent<ContactCounter>();
    Rigidbody* rb = FloatingBody("Player", 1.0f);
    rb->SetIsKinematic(true);
    GameObject* grind = GameObject::Create("Grind", rb->transform());
    auto* sphere = grind->AddComponent<SphereCollider>();
    sphere->SetIsTrigger(true);
    Steps(2);
    EXPECT_EQ(rail->triggerEnter, 0);
    // The rail starts at x = 2.5. The sphere ends at 0.5 before this and at 0.5 * 6 = 3 after it,
    // with the body itself standing still.
    grind->transform()->SetLocalScale({6, 6, 6});  // radius 3: reaches the rail
    Steps(2);
    EXPECT_EQ(rail->triggerEnter, 1);
}

// ---------------------------------------------------------------------------------------------
// Bad input is reported once and made harmless

TEST_F(PhysicsTests, AZeroOrNegativeSizeIsReportedOnceAndLeftOut) {
    // A thickness of 0 keeps the box out of the world. Repeated queries and steps all come across
    // the same bad size, yet the error count must stay at one.
    GameObject* go = StaticBox("Flat", {0, 0, 0}, {1, 0, 1});
    auto* box = go->GetComponent<BoxCollider>();
    EXPECT_FALSE(box->hasUsableSize());
    EXPECT_EQ(TopOf(), -1000.0f);
    EXPECT_EQ(TopOf(), -1000.0f);
    Steps(3);
    EXPECT_EQ(ErrorsContaining("'Flat'"), 1);
    // A second bad value, now negative, must not add another error: the report is given once per
    // collider and not once per value.
    box->SetSize({1, -2, 1});
    Steps(1);
    EXPECT_EQ(ErrorsContaining("'Flat'"), 1);
    // A usable size must bring the collider back, so being left out is not final.
    box->SetSize({1, 1, 1});
    EXPECT_TRUE(box->hasUsableSize());
    EXPECT_NEAR(TopOf(), 0.5f, 1e-4f);
    GameObject* ball = GameObject::Create("NoRadius");
    // A different collider with its own fault gets a report of its own.
    ball->AddComponent<SphereCollider>()->SetRadius(0.0f);
    ball->AddComponent<Rigidbody>();
    Steps(2);
    EXPECT_EQ(ErrorsContaining("'NoRadius'"), 1);
}

TEST_F(PhysicsTests, NonFiniteInputIsReportedOnceAndNeverReachesTheWorld) {
    GameObject* ground = StaticBox("Ground", {0, -0.5f, 0}, {20, 1, 20});
    (void)ground;
    Rigidbody* rb = FloatingBody("Body", 1.0f);
    rb->gameObject()->AddComponent<SphereCollider>();
    // FloatingBody turned gravity off; it is needed here so that the body can be seen to fall and
    // land as usual.
    rb->SetUseGravity(true);
    rb->transform()->SetPosition({0, 2, 0});
    const float nan = std::nanf("");
    // Four bad inputs go to one body and must produce one error between them. Each is to be
    // dropped: the mass stays at 1, and the infinite move leaves the body to fall from y = 2.
    rb->SetVelocity({nan, 0, 0});
    rb->AddForce({0, nan, 0}, ForceMode::Impulse);
    rb->MovePosition({0, std::numeric_limits<float>::infinity(), 0});
    rb->SetMass(nan);
    // The fall of 1.5 takes about 28 steps, so the body has long been at rest when it is checked.
    Steps(100);
    EXPECT_EQ(ErrorsContaining("'Body'"), 1);
    EXPECT_TRUE(rb->velocity().IsFinite());
    EXPECT_TRUE(rb->transform()->position().IsFinite());
    EXPECT_FLOAT_EQ(rb->mass(), 1.0f);
    EXPECT_NEAR(rb->position().y, 0.5f, 0.05f);  // fell and came to rest on the ground
}

// ---------------------------------------------------------------------------------------------
// Clean-up

TEST_F(PhysicsTests, ResetEmptiesTheWorld) {
    StaticBox("Box", {0, 0, 0}, {1, 1, 1});
    FloatingBody("Body", 1.0f)->gameObject()->AddComponent<BoxCollider>();
    EXPECT_NEAR(TopOf(), 0.5f, 1e-4f);
    // Both the static box and the body's collider must go, as either one would still give a top of
    // 0.5.
    EngineLoop::Reset();
    EXPECT_EQ(TopOf(), -1000.0f);
    EXPECT_EQ(Physics::gravity(), Vector3(0, -9.81f, 0));
    // The world has to take new colliders after a reset. The box is 2 high, so its top at 1 cannot
    // be confused with the earlier 0.5.
    StaticBox("Again", {0, 0, 0}, {1, 2, 1});
    EXPECT_NEAR(TopOf(), 1.0f, 1e-4f);
}

TEST_F(PhysicsTests, RemovingABodyLeavesItsCollidersStatic) {
    GameObject* go = GameObject::Create("Thing");
    auto* rb = go->AddComponent<Rigidbody>();
    go->AddComponent<BoxCollider>();
    Steps(1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 50, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, rb);
    // Removed at once and not at the end of a frame, so the next cast, made without a step, must
    // already find the collider free of its body.
    Object::DestroyImmediate(rb);
    ASSERT_TRUE(Physics::Raycast({0, 50, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.collider, go->GetComponent<BoxCollider>());
}

TEST_F(PhysicsTests, InterpolationShowsAPoseBetweenSteps) {
    // Steps(1) now runs a single frame of 0.01 s, half a fixed step.
    EngineLoop::SetFixedFrameTime(0.01);  // two frames per step
    Rigidbody* rb = FloatingBody("Body", 1.0f);
    rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
    rb->SetVelocity({1, 0, 0});
    Steps(2);  // the first step only starts the body
    std::vector<float> xs;
    for (int i = 0; i < 6; ++i) {
        Steps(1);
        xs.push_back(rb->transform()->position().x);
    }
    // The body moves in steps of 0.02 s; a transform that followed those alone would repeat its
    // value every other frame and fail the strict comparison.
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_GT(xs[i], xs[i - 1]);  // never stalls
    // The transform may trail the body's simulated position but must not run ahead of it.
    EXPECT_LE(xs.back(), rb->position().x + 1e-5f);                      // one step behind at most
}

}  // namespace

namespace {

// Delivery skips colliders nobody listens to; a listener that arrives (or replaces another)
// while the contact lasts must still hear it from the next step on.
TEST_F(PhysicsTests, ListenersAddedOrSwappedDuringAContactHearTheNextStep) {
    // The mover stays at the origin, so one contact lasts through the whole test and no new enter
    // can help a late listener. Just the stays can show that it is heard.
    GameObject* volume = StaticBox("Volume", {0, 0, 0}, {2, 2, 2}, 0, true);
    Rigidbody* rb = FloatingBody("Mover", 1.0f);
    rb->SetIsKinematic(true);
    GameObject* limb = GameObject::Create("Limb", rb->transform());
    limb->AddComponent<SphereCollider>()->SetRadius(0.3f);
    Steps(2);  // inside, with nobody listening

    auto* first = volume->AddComponent<ContactCounter>();
    Steps(1);
    // Exactly one: the steps that passed before the listener existed are not made up for.
    EXPECT_EQ(first->triggerStay, 1);

    // The listener goes and another comes: the newcomer hears.
    Ref<ContactCounter> gone(first);
    // The Ref reads false once the component is really gone. Checking that before the second
    // counter is added makes this a true replacement, with a time in between when nobody listens.
    Object::Destroy(first);
    Steps(2);
    ASSERT_FALSE(gone);
    auto* second = volume->AddComponent<ContactCounter>();
    Steps(1);
    EXPECT_EQ(second->triggerStay, 1);

    // A listener on the body's object hears its child collider's contacts.
    auto* onBody = rb->gameObject()->AddComponent<ContactCounter>();
    Steps(1);
    EXPECT_EQ(onBody->triggerStay, 1);
}

}  // namespace
