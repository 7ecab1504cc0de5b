// Simulation costs: one physics step of a level-sized world in the engine against the bare
// Bullet step of the same world, 100 animators advancing, 2,000 live particles.
//
// The level: 300 static boxes (ground segments, side walls, obstacles off the running line),
// 80 trigger spheres on the running line, one dynamic capsule running forward at 8 m/s (put
// back to the start at the end of the track) and 12 capsule limb bodies that fall and rest on
// the ground. The bare world holds the same shapes, poses, masses and flags, with the same
// activation rule as the engine's (bodies never sleep), and its runner gets the same velocity
// before every step. BM_PhysicsLevelStepSideBySide times both in turns and reports the ratio.
//
// The bare world is set up as well as Bullet allows for a level of this kind, so that the
// ratio measures what the engine adds and not what it configures better:
//   - static boxes and trigger spheres are put to sleep (ISLAND_SLEEPING) and the world does not
//     refresh every bound each step (setForceUpdateAllAabbs(false)): only moving bodies' bounds
//     are recomputed;
//   - filter groups: statics in StaticFilter and triggers in SensorTrigger, each colliding with
//     DefaultFilter (the bodies) only, so the broadphase never pairs two statics, two triggers
//     or a trigger with a static;
//   - bodies stay in DefaultFilter with AllFilter, as the engine's layers allow by default.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

using namespace Engine;

namespace {

constexpr float kStep = 0.02f;
constexpr float kTrackLength = 250.0f;
constexpr float kRunSpeed = 8.0f;
// Capsules roll for ever on flat ground, so the two worlds would drift apart; both put their
// limbs back every 5 s of simulated time and let them fall again, which also keeps a ragdoll's
// fall-and-settle work in the figure.
constexpr int kLimbResetSteps = 250;

// ---------------------------------------------------------------------------------------------
// The level, described once and built twice

struct BoxSpec {
    Vector3 position, size;
};
struct SphereSpec {
    Vector3 position;
    float radius;
};
struct CapsuleSpec {
    Vector3 position;
    float radius, height;  // height including the caps
};

struct Level {
    std::vector<BoxSpec> statics;
    std::vector<SphereSpec> triggers;
    CapsuleSpec runner;
    std::vector<CapsuleSpec> limbs;

    Level() {
        uint32_t seed = 12345;
        auto rnd = [&seed](float lo, float hi) {
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * float(seed >> 8) / 16777216.0f;
        };
        for (int i = 0; i < 50; ++i)  // ground: 50 segments of 5 m
            statics.push_back({{0, -0.25f, 2.5f + 5.0f * float(i)}, {6, 0.5f, 5}});
        for (int i = 0; i < 100; ++i)  // side walls
            statics.push_back(
                {{i % 2 ? 3.5f : -3.5f, 0.5f, 1.25f + 2.5f * float(i / 2)}, {0.5f, 1, 2.5f}});
        while (statics.size() < 300)  // obstacles beside the running line
            statics.push_back({{rnd(1.2f, 2.8f) * (rnd(0, 1) < 0.5f ? -1.0f : 1.0f),
                                rnd(0.25f, 1.0f), rnd(5, kTrackLength)},
                               {rnd(0.3f, 0.8f), rnd(0.5f, 2.0f), rnd(0.3f, 1.5f)}});
        for (int i = 0; i < 80; ++i)  // pick-ups and fans on the running line
            triggers.push_back({{rnd(-0.5f, 0.5f), 1.0f, 3.0f + 3.0f * float(i)}, 0.5f});
        runner = {{0, 1.0f, 1.0f}, 0.35f, 1.6f};
        for (int i = 0; i < 12; ++i)
            limbs.push_back(
                {{-2.0f + 0.35f * float(i % 4), 0.5f + 0.6f * float(i / 4), 6.0f}, 0.12f, 0.5f});
    }
};

const Level& TheLevel() {
    static const Level level;
    return level;
}

// ---------------------------------------------------------------------------------------------
// In the engine

struct EngineLevel {
    ManualClock clock;
    Rigidbody* runner = nullptr;
    std::vector<Rigidbody*> limbs;

    EngineLevel() {
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(kStep);  // one fixed step per frame
        SceneManager::CreateScene("Level");
        Physics::Install();
        const Level& l = TheLevel();
        for (const BoxSpec& b : l.statics) {
            GameObject* go = GameObject::Create("Static");
            go->transform()->SetPosition(b.position);
            go->AddComponent<BoxCollider>()->SetSize(b.size);
        }
        for (const SphereSpec& s : l.triggers) {
            GameObject* go = GameObject::Create("Trigger");
            go->transform()->SetPosition(s.position);
            auto* c = go->AddComponent<SphereCollider>();
            c->SetRadius(s.radius);
            c->SetIsTrigger(true);
        }
        runner = AddCapsuleBody("Runner", l.runner, 60.0f);
        runner->SetFreezeRotation(true);
        for (const CapsuleSpec& c : l.limbs) limbs.push_back(AddCapsuleBody("Limb", c, 1.0f));
        EngineLoop::RunFrame();
    }
    ~EngineLevel() {
        EngineLoop::Reset();
        EngineLoop::SetClock(nullptr);
        EngineLoop::SetFixedFrameTime(0.0);
    }
    static Rigidbody* AddCapsuleBody(const char* name, const CapsuleSpec& c, float mass) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(c.position);
        auto* shape = go->AddComponent<CapsuleCollider>();
        shape->SetRadius(c.radius);
        shape->SetHeight(c.height);
        auto* rb = go->AddComponent<Rigidbody>();
        rb->SetMass(mass);
        return rb;
    }
    void Step() {
        Vector3 p = runner->position();
        if (p.z > kTrackLength - 2.0f) runner->SetPosition({0, p.y, 1.0f});
        runner->SetVelocity({0, runner->velocity().y, kRunSpeed});
        if (++steps % kLimbResetSteps == 0)
            for (size_t i = 0; i < limbs.size(); ++i) {
                limbs[i]->SetPosition(TheLevel().limbs[i].position);
                limbs[i]->SetRotation(Quaternion::Identity());
                limbs[i]->SetVelocity({0, 0, 0});
                limbs[i]->SetAngularVelocity({0, 0, 0});
            }
        EngineLoop::RunFrame();
    }
    int64_t steps = 0;
};

// ---------------------------------------------------------------------------------------------
// Bare Bullet

struct BareLevel {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    btRigidBody* runner = nullptr;
    int64_t steps = 0;

    static btTransform At(Vector3 p) {
        btTransform t = btTransform::getIdentity();
        t.setOrigin({p.x, p.y, p.z});
        return t;
    }
    BareLevel() {
        world.setGravity({0, -9.81f, 0});
        world.setForceUpdateAllAabbs(false);
        const Level& l = TheLevel();
        for (const BoxSpec& b : l.statics) {
            shapes.push_back(std::make_unique<btBoxShape>(
                btVector3(b.size.x * 0.5f, b.size.y * 0.5f, b.size.z * 0.5f)));
            AddObject(shapes.back().get(), b.position, btCollisionObject::CF_STATIC_OBJECT,
                      btBroadphaseProxy::StaticFilter);
        }
        for (const SphereSpec& s : l.triggers) {
            shapes.push_back(std::make_unique<btSphereShape>(s.radius));
            AddObject(
                shapes.back().get(), s.position,
                btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE,
                btBroadphaseProxy::SensorTrigger);
        }
        runner = AddBody(l.runner, 60.0f);
        runner->setAngularFactor(0.0f);
        for (const CapsuleSpec& c : l.limbs) AddBody(c, 1.0f);
        Step();
    }
    ~BareLevel() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
        for (auto& o : objects) world.removeCollisionObject(o.get());
    }
    void AddObject(btCollisionShape* shape, Vector3 p, int flags, int group) {
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        o->setWorldTransform(At(p));
        o->setCollisionFlags(flags);
        o->forceActivationState(ISLAND_SLEEPING);
        world.addCollisionObject(o.get(), group, btBroadphaseProxy::DefaultFilter);
        objects.push_back(std::move(o));
    }
    btRigidBody* AddBody(const CapsuleSpec& c, float mass) {
        shapes.push_back(std::make_unique<btCapsuleShape>(c.radius, c.height - 2.0f * c.radius));
        btVector3 inertia;
        shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
        info.m_startWorldTransform = At(c.position);
        auto b = std::make_unique<btRigidBody>(info);
        // The engine's default angular drag of 0.05 per second, as it hands it to Bullet.
        b->setDamping(0.0f, 1.0f - std::pow(1.0f + 0.05f * kStep, -1.0f / kStep));
        b->forceActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(b.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
        bodies.push_back(std::move(b));
        return bodies.back().get();
    }
    void Step() {
        if (++steps % kLimbResetSteps == 0)
            for (size_t i = 1; i < bodies.size(); ++i) {
                const btTransform start = At(TheLevel().limbs[i - 1].position);
                bodies[i]->setWorldTransform(start);
                bodies[i]->setInterpolationWorldTransform(start);
                bodies[i]->setLinearVelocity({0, 0, 0});
                bodies[i]->setAngularVelocity({0, 0, 0});
            }
        btTransform t = runner->getWorldTransform();
        if (t.getOrigin().z() > kTrackLength - 2.0f) {
            t.getOrigin().setZ(1.0f);
            runner->setWorldTransform(t);
        }
        const btVector3 v = runner->getLinearVelocity();
        runner->setLinearVelocity({0, v.y(), kRunSpeed});
        world.stepSimulation(kStep, 0, kStep);
    }
};

// Contact points Bullet holds after a step, to check that both worlds do the same work.
int ContactPoints(btDiscreteDynamicsWorld& world) {
    int points = 0;
    btDispatcher* d = world.getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i)
        points += d->getManifoldByIndexInternal(i)->getNumContacts();
    return points;
}

void BM_PhysicsLevelStep_Engine(benchmark::State& state) {
    EngineLevel level;
    for (auto _ : state) level.Step();
}
// A fixed number of steps for both: the cost of a step depends on how far the run has got.
BENCHMARK(BM_PhysicsLevelStep_Engine)->Iterations(5000)->Unit(benchmark::kMicrosecond);

void BM_PhysicsLevelStep_BareBullet(benchmark::State& state) {
    BareLevel level;
    for (auto _ : state) level.Step();
}
BENCHMARK(BM_PhysicsLevelStep_BareBullet)->Iterations(5000)->Unit(benchmark::kMicrosecond);

// Both worlds stepped in turns of 50 steps (5,000 in all), so that both see the same machine
// at the same moment; reports microseconds per step of each and engine / bare.
void BM_PhysicsLevelStepSideBySide(benchmark::State& state) {
    EngineLevel ours;
    BareLevel bare;
    using Clock = std::chrono::steady_clock;
    double oursSeconds = 0, bareSeconds = 0;
    int64_t steps = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < 50; ++i) ours.Step();
        auto t1 = Clock::now();
        for (int i = 0; i < 50; ++i) bare.Step();
        auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        steps += 50;
    }
    state.counters["engine_us"] = oursSeconds / double(steps) * 1e6;
    state.counters["bare_us"] = bareSeconds / double(steps) * 1e6;
    state.counters["ratio"] = bareSeconds > 0 ? oursSeconds / bareSeconds : 0.0;
    // Outside the timing: contact points per step over one more limb cycle of each world.
    double oursPoints = 0, barePoints = 0;
    for (int i = 0; i < kLimbResetSteps; ++i) {
        ours.Step();
        bare.Step();
        oursPoints += ContactPoints(PhysicsWorld::Get().bullet());
        barePoints += ContactPoints(bare.world);
    }
    state.counters["engine_points"] = oursPoints / kLimbResetSteps;
    state.counters["bare_points"] = barePoints / kLimbResetSteps;
}
BENCHMARK(BM_PhysicsLevelStepSideBySide)->Iterations(100)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------
// Animators and particles

struct Scene {
    ManualClock clock;
    Scene() {
        EngineLoop::Reset();
        EngineLoop::SetClock(&clock);
        EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        SceneManager::CreateScene("Bench");
        // One frame sets the frame time the systems read (1/60 s from here on).
        EngineLoop::RunFrame();
    }
    ~Scene() {
        EngineLoop::Reset();
        EngineLoop::SetClock(nullptr);
        EngineLoop::SetFixedFrameTime(0.0);
    }
};

// 100 character animators; every 30 frames one parameter flips on each, so transitions and
// blends are part of the figure as well as plain advances.
void BM_AnimatorUpdate(benchmark::State& state) {
    Scene scene;
    auto controller = AnimatorController::Load("animators/Character.animator.json");
    std::vector<Animator*> animators;
    for (int i = 0; i < state.range(0); ++i) {
        auto* a = GameObject::Create("Character")->AddComponent<Animator>();
        a->SetController(controller);
        a->SetBool("Walking", true);
        animators.push_back(a);
    }
    AnimationSystem& system = AnimationSystem::Get();
    int64_t frame = 0;
    for (auto _ : state) {
        if (++frame % 30 == 0)
            for (Animator* a : animators) {
                a->SetBool("Twirling", (frame / 30) % 2 == 1);
                a->SetFloat("ArmsUp", float(frame % 7) / 7.0f);
            }
        system.OnUpdate();
    }
    state.counters["animators"] = double(animators.size());
    state.counters["per_animator_ns"] =
        benchmark::Counter(double(state.iterations()) * double(animators.size()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatorUpdate)->Arg(100)->Unit(benchmark::kMicrosecond);

// Four emitters of 250 per second living 2 s: 2,000 live particles, with colour over
// lifetime, gravity and world-space motion. With range(0) = 1 the render array is rebuilt
// every frame too (what a drawn frame costs).
void BM_ParticleUpdate(benchmark::State& state) {
    Scene scene;
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 4; ++i) {
        auto* ps = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
        ps->main().startLifetime = 2.0f;
        ps->main().startSpeed = MinMaxFloat(2.0f, 4.0f);
        ps->main().gravityModifier = 0.5f;
        ps->main().maxParticles = 1000;
        ps->main().simulationSpace = ParticleSystemSimulationSpace::World;
        ps->emission().rateOverTime = 250.0f;
        ps->shape().shapeType = ParticleSystemShapeType::Sphere;
        ps->colorOverLifetime().enabled = true;
        ps->colorOverLifetime().color.SetKeys({{Color::White(), 0}, {Color::Red(), 1}},
                                              {{1, 0}, {0, 1}});
        systems.push_back(ps);
    }
    for (int i = 0; i < 150; ++i)  // 2.5 s: the steady state
        for (ParticleSystem* ps : systems) ps->Simulate(1.0f / 60.0f);
    const bool render = state.range(0) != 0;
    AnimationSystem& system = AnimationSystem::Get();
    size_t live = 0;
    for (auto _ : state) {
        system.OnUpdate();
        live = 0;
        for (ParticleSystem* ps : systems) {
            if (render) benchmark::DoNotOptimize(ps->RenderParticles());
            live += ps->particleCount();
        }
    }
    state.counters["particles"] = double(live);
}
BENCHMARK(BM_ParticleUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
