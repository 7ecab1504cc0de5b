// Particle systems: emission by rate and bursts, Play/Stop/Clear with and without children,
// shapes, colour over lifetime, the render data and bad settings.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/anim/ParticleSystem.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderSystem.h"
#include "tests/engine/anim/AnimFixture.h"

using namespace Engine;

namespace {

// Creates particle systems, changes their settings through the references that main(), emission(),
// shape() and colorOverLifetime() return, and checks the particles that result. Particles come
// either from Play followed by frames of 0.05 s or from Emit, which works without playing. Most
// counts follow from rate times time, with lifetimes chosen so that particles either surely
// survive or surely expire. One test goes on to the render frame, and the gradient test needs no
// engine at all.
class ParticleTest : public AnimTest::Fixture {
protected:
    // A system that emits `rate` per second of particles living `lifetime` seconds.
    ParticleSystem* Make(const char* name, float rate, float lifetime,
                         Transform* parent = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        auto* ps = go->AddComponent<ParticleSystem>();
        // A new system has playOnAwake on, so it is stopped and emptied before the settings
        // change. Tests then start from zero particles and a system that is not playing.
        ps->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
        ps->emission().rateOverTime = rate;
        ps->main().startLifetime = lifetime;
        return ps;
    }
};

TEST_F(ParticleTest, RateFillsToRateTimesLifetimeStopLetsThemLiveOutClearEmpties) {
    ParticleSystem* ps = Make("Sparks", 20, 0.5f);
    ps->Play();
    EXPECT_TRUE(ps->isPlaying());
    Frames(20);  // 1 s: steady at 20/s × 0.5 s
    // One particle is born per frame, and after 0.5 s one also dies per frame. The tolerance of 1
    // covers a particle right at the end of its life.
    EXPECT_NEAR(double(ps->particleCount()), 10.0, 1.0);
    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->isEmitting());
    const size_t left = ps->particleCount();
    EXPECT_GT(left, 0u);
    // 0.2 s is less than a lifetime, so some of the particles are gone but not all. The eight
    // frames after it bring the total to 0.6 s, past the 0.5 s that the youngest could live.
    Frames(4);
    EXPECT_LT(ps->particleCount(), left);  // no new ones, the old ones age out
    Frames(8);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->IsAlive());

    ps->Play();
    Frames(10);
    ASSERT_GT(ps->particleCount(), 0u);
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_TRUE(ps->isPlaying());  // Clear leaves it playing
    ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
    EXPECT_EQ(ps->particleCount(), 0u);
}

TEST_F(ParticleTest, EmissionOffStopsNewParticlesWhilePlaying) {
    ParticleSystem* ps = Make("Sparks", 100, 10);
    ps->Play();
    Frames(2);
    const size_t n = ps->particleCount();
    // 100 per second over 0.1 s is 10. The lifetime of 10 s rules out deaths during the test, so
    // the later count can be compared exactly.
    EXPECT_NEAR(double(n), 10.0, 1.0);
    ps->emission().enabled = false;
    Frames(5);
    EXPECT_EQ(ps->particleCount(), n);
    EXPECT_TRUE(ps->isPlaying());
    // Playing and emitting are separate: the system still runs its clock, but nothing new is born.
    EXPECT_FALSE(ps->isEmitting());
}

TEST_F(ParticleTest, BurstsFireAtTheirTimesAndAOneShotEndsByItself) {
    ParticleSystem* ps = Make("Confetti", 0, 0.3f);
    ps->main().loop = false;
    ps->main().duration = 1.0f;
    // The first burst gives 30 particles at 0 s. The second gives 5 at each of 0.5, 0.6 and 0.7 s.
    ps->emission().bursts = {{0.0f, 30, 1, 0.01f, 1.0f}, {0.5f, 5, 3, 0.1f, 1.0f}};
    ps->Play();
    Frames(1);
    EXPECT_EQ(ps->particleCount(), 30u);
    Frames(10);  // 0.55 s: the first burst has died, one cycle of the second
    EXPECT_EQ(ps->particleCount(), 5u);
    Frames(4);  // 0.75 s: all three cycles
    // The oldest particles of the second burst are 0.25 s old, under their 0.3 s lifetime, so 3 ×
    // 5 are alive together.
    EXPECT_EQ(ps->particleCount(), 15u);
    EXPECT_TRUE(ps->isPlaying());
    // Reaches 1.35 s. The last cycle, born at about 0.7 s, is dead by about 1.0 s, when the
    // duration ends too.
    Frames(12);  // past the duration and the last lifetime
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(ParticleTest, ALoopingSystemRepeatsItsBurstsEveryCycle) {
    ParticleSystem* ps = Make("Pulse", 0, 10);
    ps->main().duration = 0.5f;
    ps->emission().bursts = {{0.1f, 4, 1, 0.01f, 1.0f}};
    ps->Play();
    Frames(20);  // 1 s = two cycles
    // The burst fires at 0.1 s and again at 0.6 s, 4 particles each, and the long lifetime keeps
    // all 8.
    EXPECT_EQ(ps->particleCount(), 8u);
}

// act is given the parent alone; the other fields say what both systems must look like right after
// it.
struct ChildCase {
    const char* name;
    std::function<void(ParticleSystem&)> act;
    bool parentPlaying, childPlaying;
    size_t parentCount, childCount;
};
// Lets GoogleTest print the case by name when it fails.
void PrintTo(const ChildCase& c, std::ostream* os) {
    *os << c.name;
}

class WithChildrenTest : public ParticleTest, public ::testing::WithParamInterface<ChildCase> {};

TEST_P(WithChildrenTest, ActsOnTheSystemsBelowOnlyWhenAsked) {
    ParticleSystem* parent = Make("Rip", 100, 10);
    // Placed under the parent's transform, which is what makes it a child for calls that include
    // children.
    ParticleSystem* child = Make("RipChild", 100, 10, parent->transform());
    parent->Play();
    child->Play();
    Frames(2);
    // Both must hold exactly 5 × 2 particles here, or the expected counts in the table would mean
    // nothing.
    ASSERT_EQ(parent->particleCount(), 10u);
    ASSERT_EQ(child->particleCount(), 10u);
    // No frame runs between this and the checks, so the counts show what the call itself did and
    // not later emission.
    GetParam().act(*parent);
    EXPECT_EQ(parent->isPlaying(), GetParam().parentPlaying);
    EXPECT_EQ(child->isPlaying(), GetParam().childPlaying);
    EXPECT_EQ(parent->particleCount(), GetParam().parentCount);
    EXPECT_EQ(child->particleCount(), GetParam().childCount);
}

INSTANTIATE_TEST_SUITE_P(
    PlayStopClear, WithChildrenTest,
    ::testing::Values(
        ChildCase{"StopWithChildren", [](ParticleSystem& p) { p.Stop(true); }, false, false, 10,
                  10},
        ChildCase{"StopAlone", [](ParticleSystem& p) { p.Stop(false); }, false, true, 10, 10},
        ChildCase{"ClearWithChildren", [](ParticleSystem& p) { p.Clear(true); }, true, true, 0, 0},
        ChildCase{"ClearAlone", [](ParticleSystem& p) { p.Clear(false); }, true, true, 0, 10},
        ChildCase{"StopAndClearThenPlayWithChildren",
                  [](ParticleSystem& p) {
                      // Both end up playing with 0 particles: Play emits nothing until a frame
                      // advances.
                      p.Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
                      p.Play(true);
                  },
                  true, true, 0, 0},
        ChildCase{"PlayAloneAfterStop",
                  [](ParticleSystem& p) {
                      // Stops both, then restarts the parent alone. The particles survive, because
                      // a plain Stop does not clear them.
                      p.Stop(true);
                      p.Play(false);
                  },
                  true, false, 10, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ParticleTest, ShapeRadiusAndRotationPlaceAndAimTheParticles) {
    ParticleSystem* ps = Make("Ring", 0, 10);
    ps->main().startSpeed = 2.0f;
    ps->shape().shapeType = ParticleSystemShapeType::Sphere;
    ps->shape().radius = 1.5f;
    ps->shape().radiusThickness = 0.0f;  // the surface only
    ps->Emit(50);
    ASSERT_EQ(ps->particleCount(), 50u);
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.position.Magnitude(), 1.5f, 1e-4f);
        EXPECT_NEAR(p.velocity.Magnitude(), 2.0f, 1e-4f);
        // A dot product of 1 between unit vectors means the same direction, so each particle flies
        // straight out from the centre.
        EXPECT_NEAR(Vector3::Dot(p.position.Normalized(), p.velocity.Normalized()), 1.0f, 1e-4f);
    }
    // A cone with no spread, turned 90 degrees about x, shoots along -y from a disc of its
    // radius lying in the xz plane.
    ps->Clear();
    ps->shape().shapeType = ParticleSystemShapeType::Cone;
    ps->shape().angle = 0.0f;
    ps->shape().radius = 0.5f;
    ps->shape().radiusThickness = 1.0f;
    ps->shape().rotation = {90, 0, 0};
    ps->Emit(50);
    for (const auto& p : ps->particles()) {
        EXPECT_NEAR(p.velocity.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.velocity.y, -2.0f, 1e-4f);
        EXPECT_NEAR(p.velocity.z, 0.0f, 1e-4f);
        EXPECT_NEAR(p.position.y, 0.0f, 1e-4f);
        EXPECT_LE(std::hypot(p.position.x, p.position.z), 0.5f + 1e-4f);
    }
}

TEST(GradientTest, ColourAndAlphaKeysBlendSeparately) {
    Gradient g;
    g.SetKeys({{Color::Red(), 0.0f}, {Color::Blue(), 0.5f}, {Color::Green(), 1.0f}},
              {{1.0f, 0.0f}, {0.0f, 1.0f}});
    // At 0.25 the colour is halfway from red to blue while alpha, keyed at 0 and 1 only, is 0.75.
    // Times of -1 and 2 give the end keys' values.
    struct Case {
        float t;
        Color expected;
    } cases[] = {{0.0f, {1, 0, 0, 1}},    {0.25f, {0.5f, 0, 0.5f, 0.75f}},
                 {0.5f, {0, 0, 1, 0.5f}}, {0.75f, {0, 0.5f, 0.5f, 0.25f}},
                 {1.0f, {0, 1, 0, 0}},    {-1.0f, {1, 0, 0, 1}},
                 {2.0f, {0, 1, 0, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        Color got = g.Evaluate(c.t);
        EXPECT_NEAR(got.r, c.expected.r, 1e-5f);
        EXPECT_NEAR(got.g, c.expected.g, 1e-5f);
        EXPECT_NEAR(got.b, c.expected.b, 1e-5f);
        EXPECT_NEAR(got.a, c.expected.a, 1e-5f);
    }
    // Keys given out of order are sorted.
    g.SetKeys({{Color::Green(), 1.0f}, {Color::Red(), 0.0f}}, {});
    EXPECT_NEAR(g.Evaluate(0.0f).r, 1.0f, 1e-6f);
    EXPECT_NEAR(g.Evaluate(0.0f).a, 1.0f, 1e-6f);  // no alpha keys: opaque
}

TEST_F(ParticleTest, RenderDataFollowsTheTransformAndTintsByAge) {
    ParticleSystem* ps = Make("Sparkle", 0, 1.0f);
    ps->gameObject()->AddComponent<ParticleSystemRenderer>();
    ps->main().startSpeed = 0.0f;
    ps->main().startSize = 0.2f;
    ps->main().startColor = Color(1, 1, 1, 1);
    // Without a shape and with speed 0 the particle is born at the origin and stays there, so the
    // position drawn comes from the transform alone.
    ps->shape().enabled = false;
    ps->colorOverLifetime().enabled = true;
    ps->colorOverLifetime().color.SetKeys({{Color::White(), 0.0f}, {Color::Black(), 1.0f}},
                                          {{1.0f, 0.0f}, {0.0f, 1.0f}});
    ps->Emit(1);
    // Half of the 1 s lifetime, so white to black and alpha 1 to 0 both stand at 0.5.
    ps->Simulate(0.5f);
    ps->transform()->SetPosition({3, 0, 0});  // local particles move with their system
    GameObject* eye = GameObject::Create("Main Camera");
    // The tag marks it as the main camera; it stands 10 units back on z, facing the particle.
    eye->SetTag("MainCamera");
    eye->transform()->SetPosition({0, 0, -10});
    Camera* camera = eye->AddComponent<Camera>();
    RenderFrame frame;
    RenderSystem::Instance().BuildFrame(frame, camera);
    ASSERT_EQ(frame.particles.size(), 1u);
    EXPECT_NEAR(frame.particles[0].position.x, 3.0f, 1e-5f);
    EXPECT_NEAR(frame.particles[0].size, 0.2f, 1e-6f);
    EXPECT_NEAR(frame.particles[0].color.r, 0.5f, 1e-4f);
    EXPECT_NEAR(frame.particles[0].color.a, 0.5f, 1e-4f);

    // World particles stay where they were born.
    ps->Clear();
    ps->main().simulationSpace = ParticleSystemSimulationSpace::World;
    // Born while the system is still at x = 3. The move to -2 comes afterwards and must not carry
    // it along.
    ps->Emit(1);
    ps->transform()->SetPosition({-2, 0, 0});
    Frames(1);
    EXPECT_NEAR(ps->RenderParticles()[0].position.x, 3.0f, 1e-5f);
}

TEST_F(ParticleTest, TheSameSeedGivesTheSameParticles) {
    // Builds a system, seeds it and returns one number per particle, mixing its place with its
    // speed so that a difference in either normally shows.
    auto positions = [&](const char* name) {
        ParticleSystem* ps = Make(name, 0, 5);
        // Setting the seed is not enough by itself: it is taken up when the object is activated,
        // hence the switch off and on below.
        ps->main().randomSeed = 1234;
        ps->main().startSpeed = MinMaxFloat(1.0f, 3.0f);
        ps->shape().shapeType = ParticleSystemShapeType::Sphere;
        ps->gameObject()->SetActive(false);
        ps->gameObject()->SetActive(true);  // takes the seed
        // Activation started the system again through playOnAwake, so it is stopped and emptied
        // before the five particles are emitted.
        ps->Stop(false, ParticleSystemStopBehavior::StopEmittingAndClear);
        ps->Emit(5);
        std::vector<float> out;
        for (auto& p : ps->particles()) out.push_back(p.position.x + p.velocity.Magnitude());
        return out;
    };
    // Compared exactly, without tolerance, since equal seeds must give equal draws. The differing
    // object names must not matter.
    EXPECT_EQ(positions("A"), positions("B"));
}

TEST_F(ParticleTest, BadSettingsAreReportedOnceAndEmitNothing) {
    ParticleSystem* ps = Make("Broken", std::nanf(""), 1.0f);
    ps->Play();
    Frames(5);
    // A direct Emit is refused under bad settings too, and it adds no second report.
    ps->Emit(3);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_EQ(ProblemsContaining("'Broken'"), 1);
    // The rate is good now but the radius is negative, so one bad setting is enough to hold back
    // emission.
    ps->emission().rateOverTime = 20;
    ps->shape().radius = -1.0f;
    Frames(2);
    EXPECT_EQ(ps->particleCount(), 0u);
    // With the last bad value gone the system emits again without another Play: 20 per second over
    // 0.1 s is about 2 particles.
    ps->shape().radius = 1.0f;
    Frames(2);
    EXPECT_GT(ps->particleCount(), 0u);
    // Shows that the earlier NaN rate left nothing behind that spoils the new particles.
    for (const auto& p : ps->particles()) EXPECT_TRUE(p.position.IsFinite());
}

TEST_F(ParticleTest, DeactivatingForgetsTheParticlesAndPlayOnAwakeStartsAgain) {
    ParticleSystem* ps = Make("Fountain", 50, 2);
    ps->Play();
    Frames(4);
    ASSERT_GT(ps->particleCount(), 0u);
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0u);
    EXPECT_FALSE(ps->isPlaying());
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    // Changing the flag does not stop a running system; it counts at the next activation.
    ps->main().playOnAwake = false;
    ps->gameObject()->SetActive(false);
    ps->gameObject()->SetActive(true);
    EXPECT_FALSE(ps->isPlaying());
}

}  // namespace
