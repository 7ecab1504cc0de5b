#pragma once
// A CPU particle emitter. Emits by rate and bursts from a shape (sphere, hemisphere, cone,
// circle or box, with radius, position, rotation and scale), gives each particle a lifetime,
// speed, size, rotation and start colour, tints it by a colour-over-lifetime gradient, and
// hands the live particles to a ParticleSystemRenderer on the same object.
//
// Play, Stop and Clear act on the systems below too when `withChildren` is set (the active
// ones). Stop ends emission and lets the particles live out their lifetime, unless told to
// clear them; a system that does not loop stops by itself once its duration is over and its
// last particle has died. The system is advanced with the animators after Update (scaled time,
// or unscaled with main().useUnscaledTime); tests and tools may call Simulate directly.
//
// Particles are drawn from the system's own random sequence (main().randomSeed, or one taken
// from the order of creation), so the game's random numbers are untouched and the same run
// gives the same particles.

#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/render/ParticleSystemRenderer.h"

namespace Engine {

class FieldVisitor;

struct GradientColorKey {
    Color color = Color::White();  // alpha ignored; alpha keys carry it
    float time = 0.0f;             // 0 to 1 through the particle's life
    void Reflect(FieldVisitor& v);
};

struct GradientAlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
    void Reflect(FieldVisitor& v);
};

// Colour and alpha keys, blended linearly; keys are kept in time order. No keys: white, opaque.
struct Gradient {
    std::vector<GradientColorKey> colorKeys{{Color::White(), 0.0f}, {Color::White(), 1.0f}};
    std::vector<GradientAlphaKey> alphaKeys{{1.0f, 0.0f}, {1.0f, 1.0f}};

    void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
    Color Evaluate(float time) const;
    void Reflect(FieldVisitor& v);
};

// A constant, or a value drawn evenly between two constants for each particle.
struct MinMaxFloat {
    float min = 0.0f;
    float max = 0.0f;
    MinMaxFloat() = default;
    MinMaxFloat(float constant) : min(constant), max(constant) {}  // NOLINT: reads as a value
    MinMaxFloat(float lo, float hi) : min(lo), max(hi) {}
    float constant() const { return max; }
    void Reflect(FieldVisitor& v);
};

enum class ParticleSystemSimulationSpace { Local = 0, World = 1 };
// Stored as numbers in content files, in this order from 0.
enum class ParticleSystemShapeType { Sphere, Hemisphere, Cone, Box, Circle };
enum class ParticleSystemStopBehavior { StopEmitting, StopEmittingAndClear };

struct ParticleBurst {
    float time = 0.0f;  // seconds into the system's duration
    int count = 10;
    int cycles = 1;          // how many times it repeats
    float interval = 0.01f;  // seconds between repeats
    float probability = 1.0f;
    void Reflect(FieldVisitor& v);
};

class ParticleSystem final : public Component, public IParticleSource {
public:
    struct MainModule {
        float duration = 5.0f;  // seconds of one emission cycle
        bool loop = true;
        bool playOnAwake = true;
        float startDelay = 0.0f;
        MinMaxFloat startLifetime{5.0f};
        MinMaxFloat startSpeed{5.0f};
        MinMaxFloat startSize{1.0f};
        MinMaxFloat startRotation{0.0f};  // degrees
        Color startColor = Color::White();
        float gravityModifier = 0.0f;  // times the physics gravity
        ParticleSystemSimulationSpace simulationSpace = ParticleSystemSimulationSpace::Local;
        int maxParticles = 1000;
        bool useUnscaledTime = false;
        uint32_t randomSeed = 0;  // 0: one from the order of creation
        void Reflect(FieldVisitor& v);
    };
    struct EmissionModule {
        bool enabled = true;
        float rateOverTime = 10.0f;  // particles per second
        std::vector<ParticleBurst> bursts;
        void Reflect(FieldVisitor& v);
    };
    struct ShapeModule {
        bool enabled = true;
        ParticleSystemShapeType shapeType = ParticleSystemShapeType::Cone;
        float radius = 1.0f;
        float radiusThickness = 1.0f;  // 0 emits from the surface, 1 from the whole volume
        float angle = 25.0f;           // cone: degrees the directions spread from the axis
        Vector3 position{0, 0, 0};
        Vector3 rotation{0, 0, 0};  // Euler degrees
        Vector3 scale{1, 1, 1};     // box: the box's size
        void Reflect(FieldVisitor& v);
    };
    struct ColorOverLifetimeModule {
        bool enabled = false;
        Gradient color;
        void Reflect(FieldVisitor& v);
    };
    struct SizeOverLifetimeModule {
        bool enabled = false;
        float start = 1.0f, end = 0.0f;  // size multiplier at birth and at death, linear
        void Reflect(FieldVisitor& v);
    };

    struct Particle {
        Vector3 position;  // in the simulation space
        Vector3 velocity;
        float remainingLifetime = 0.0f;
        float startLifetime = 1.0f;
        float startSize = 1.0f;
        float rotation = 0.0f;
        Color startColor = Color::White();
    };

    ParticleSystem();
    ~ParticleSystem() override;

    MainModule& main() { return main_; }
    const MainModule& main() const { return main_; }
    EmissionModule& emission() { return emission_; }
    ShapeModule& shape() { return shape_; }
    ColorOverLifetimeModule& colorOverLifetime() { return colorOverLifetime_; }
    SizeOverLifetimeModule& sizeOverLifetime() { return sizeOverLifetime_; }

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true,
              ParticleSystemStopBehavior behavior = ParticleSystemStopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    // Emits `count` particles now, playing or not.
    void Emit(int count);

    bool isPlaying() const { return playing_; }
    bool isEmitting() const;
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Seconds into the current cycle of the duration.
    float time() const { return time_; }

    // Advances by `deltaTime` seconds: ages and moves particles, emits what is due.
    void Simulate(float deltaTime);

    const RenderParticle* RenderParticles() const override;
    size_t RenderParticleCount() const override;

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;
    std::vector<ParticleSystem*> Targets(bool withChildren);
    void EmitOne(const Matrix4x4* toWorld, Quaternion worldRotation);
    void Emit(int count, bool checked);
    float Random01();
    float Draw(const MinMaxFloat& r) {
        return r.min == r.max ? r.max : Mathf::LerpUnclamped(r.min, r.max, Random01());
    }

    MainModule main_;
    EmissionModule emission_;
    ShapeModule shape_;
    ColorOverLifetimeModule colorOverLifetime_;
    SizeOverLifetimeModule sizeOverLifetime_;

    std::vector<Particle> particles_;
    bool playing_ = false;
    float time_ = 0.0f;     // in the current cycle
    float elapsed_ = 0.0f;  // since Play, delay included
    float emitCarry_ = 0.0f;
    std::vector<int> burstCyclesDone_;
    uint32_t rng_ = 0;
    bool reportedBad_ = false;
    int systemSlot_ = -1;

    mutable std::vector<RenderParticle> render_;
    mutable int64_t renderFrame_ = -1;
    mutable uint32_t renderVersion_ = ~0u;
    uint32_t simVersion_ = 0;
};

}  // namespace Engine
