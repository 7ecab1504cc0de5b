/*
 * Simulates particles and prepares them for drawing. An advance in Simulate first ages and moves
 * the living particles, then walks the emission timeline and turns the rate and the bursts into
 * calls of Emit, which limits the number and has EmitOne place each particle. Play starts that
 * timeline from zero, while Stop and Clear act on the emission and the particles. RenderParticles
 * turns the result into a world-space array and caches it under simVersion_, so code that changes
 * particles_ must raise that counter. A bad setting halts emission, but living particles still age
 * and move.
 */
#include "engine/anim/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/physics/Physics.h"

namespace Engine {

BILLOW_COMPONENT(ParticleSystem);

namespace {
// Seeds for systems without their own: different per system, the same in every run.
uint32_t gNextSeed = 0x9E3779B9u;
// A cycle shorter than a frame loops at most this often per advance.
constexpr int kMaxCyclesPerAdvance = 256;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Gradient

void GradientColorKey::Reflect(FieldVisitor& v) {
    v.Field("color", color);
    v.Field("time", time);
}
void GradientAlphaKey::Reflect(FieldVisitor& v) {
    v.Field("alpha", alpha);
    v.Field("time", time);
}

// Sample relies on keys in ascending time. The stable sort keeps the given order of keys that
// share a time, which decides the two sides of a hard step.
void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
    colorKeys = std::move(colors);
    alphaKeys = std::move(alphas);
    std::stable_sort(colorKeys.begin(), colorKeys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
    std::stable_sort(alphaKeys.begin(), alphaKeys.end(),
                     [](const auto& a, const auto& b) { return a.time < b.time; });
}

namespace {
// Piecewise linear between the keys around t, and constant before the first and after the last.
// Alpha 0 at 0.2 and 1 at 0.6 give f = 0.25 at t = 0.3, so 0.25. With no keys the result is
// `none`.
template <class Key, class Value, class Get>
Value Sample(const std::vector<Key>& keys, float t, Value none, Get get) {
    if (keys.empty()) return none;
    if (t <= keys.front().time) return get(keys.front());
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key at or after t ends the segment. Of two keys at 0.5, t = 0.5 yields the
        // first one's value and anything later blends from the second, which makes a sharp step.
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float span = b.time - a.time;
            const float f = span > 0.0f ? (t - a.time) / span : 1.0f;
            // This is a + (b - a) * f written without a minus, so Value needs only addition and
            // multiplication by a float.
            return get(a) + (get(b) + get(a) * -1.0f) * f;
        }
    }
    return get(keys.back());
}
}  // namespace

// The alpha inside a colour key is ignored; opacity comes only from the alpha keys. Missing colour
// keys give white, missing alpha keys full opacity.
Color Gradient::Evaluate(float t) const {
    t = Mathf::Clamp01(t);
    Color c = Sample(colorKeys, t, Color::White(), [](const GradientColorKey& k) {
        return Color(k.color.r, k.color.g, k.color.b, 1.0f);
    });
    c.a = Sample(alphaKeys, t, 1.0f, [](const GradientAlphaKey& k) { return k.alpha; });
    return c;
}

void Gradient::Reflect(FieldVisitor& v) {
    v.Field("colorKeys", colorKeys);
    v.Field("alphaKeys", alphaKeys);
    // Stored keys may be in any order, so they are sorted again after reading.
    if (v.IsReading()) SetKeys(std::move(colorKeys), std::move(alphaKeys));
}

void MinMaxFloat::Reflect(FieldVisitor& v) {
    v.Field("min", min);
    v.Field("max", max);
}

void ParticleBurst::Reflect(FieldVisitor& v) {
    v.Field("time", time);
    v.Field("count", count);
    v.Field("cycles", cycles);
    v.Field("interval", interval);
    v.Field("probability", probability);
}

void ParticleSystem::MainModule::Reflect(FieldVisitor& v) {
    v.Field("duration", duration);
    v.Field("loop", loop);
    v.Field("playOnAwake", playOnAwake);
    v.Field("startDelay", startDelay);
    v.Field("startLifetime", startLifetime);
    v.Field("startSpeed", startSpeed);
    v.Field("startSize", startSize);
    v.Field("startRotation", startRotation);
    v.Field("startColor", startColor);
    v.Field("gravityModifier", gravityModifier);
    v.Field("simulationSpace", simulationSpace);
    v.Field("maxParticles", maxParticles);
    v.Field("useUnscaledTime", useUnscaledTime);
    // The seed travels as a signed number with the same bits: 0xFFFFFFFF is written as -1 and
    // reads back unchanged.
    int32_t seed = int32_t(randomSeed);
    v.Field("randomSeed", seed);
    if (v.IsReading()) randomSeed = uint32_t(seed);
}
void ParticleSystem::EmissionModule::Reflect(FieldVisitor& v) {
    v.Field("enabled", enabled);
    v.Field("rateOverTime", rateOverTime);
    v.Field("bursts", bursts);
}
void ParticleSystem::ShapeModule::Reflect(FieldVisitor& v) {
    v.Field("enabled", enabled);
    v.Field("shapeType", shapeType);
    v.Field("radius", radius);
    v.Field("radiusThickness", radiusThickness);
    v.Field("angle", angle);
    v.Field("position", position);
    v.Field("rotation", rotation);
    v.Field("scale", scale);
}
void ParticleSystem::ColorOverLifetimeModule::Reflect(FieldVisitor& v) {
    v.Field("enabled", enabled);
    v.Field("color", color);
}
void ParticleSystem::SizeOverLifetimeModule::Reflect(FieldVisitor& v) {
    v.Field("enabled", enabled);
    v.Field("start", start);
    v.Field("end", end);
}

void ParticleSystem::Reflect(FieldVisitor& v) {
    v.Field("main", main_);
    v.Field("emission", emission_);
    v.Field("shape", shape_);
    v.Field("colorOverLifetime", colorOverLifetime_);
    v.Field("sizeOverLifetime", sizeOverLifetime_);
}

// ---------------------------------------------------------------------------------------------
// Control

ParticleSystem::ParticleSystem() {
    // Every construction advances the shared seed, so a system's sequence depends on how many were
    // constructed before it.
    gNextSeed = gNextSeed * 1664525u + 1013904223u;
    // The lowest bit is forced on because xorshift started from 0 would return 0 forever.
    rng_ = gNextSeed | 1u;
}

// Leaves the AnimationSystem if still registered, so that it keeps no pointer to a destroyed
// system.
ParticleSystem::~ParticleSystem() {
    if (systemSlot_ >= 0) AnimationSystem::Get().Remove(this);
}

// A seed of its own restarts the random sequence on every enable, so the effect repeats exactly.
// With seed 0 the sequence simply continues.
void ParticleSystem::OnEnable() {
    if (main_.randomSeed != 0) rng_ = main_.randomSeed;
    AnimationSystem::Get().Add(this);
    if (main_.playOnAwake) Play(false);
}

// Clearing playing_ matters for the next enable: Play passes over a system that is already
// playing, and its timeline would not restart.
void ParticleSystem::OnDisable() {
    // Switched off, a system forgets its particles: switched on again it starts afresh.
    playing_ = false;
    particles_.clear();
    ++simVersion_;
    if (systemSlot_ >= 0) AnimationSystem::Get().Remove(this);
}

// Contains this system exactly once, also when the search through the children does not return it.
// Without an object there is nothing to search, so it stands alone.
std::vector<ParticleSystem*> ParticleSystem::Targets(bool withChildren) {
    if (!withChildren || !gameObject()) return {this};
    std::vector<ParticleSystem*> all = GetComponentsInChildren<ParticleSystem>();
    if (std::find(all.begin(), all.end(), this) == all.end()) all.insert(all.begin(), this);
    return all;
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* p : Targets(withChildren)) {
        // A system already playing is left alone rather than restarted. One that was stopped
        // begins at time 0 again, start delay included, and keeps the particles still alive.
        if (p->playing_) continue;
        p->playing_ = true;
        p->time_ = 0.0f;
        p->elapsed_ = 0.0f;
        p->emitCarry_ = 0.0f;
        p->burstCyclesDone_.assign(p->emission_.bursts.size(), 0);
    }
}

// Without clearing, only the emission ends: Simulate goes on moving the remaining particles until
// they die.
void ParticleSystem::Stop(bool withChildren, ParticleSystemStopBehavior behavior) {
    for (ParticleSystem* p : Targets(withChildren)) {
        p->playing_ = false;
        if (behavior == ParticleSystemStopBehavior::StopEmittingAndClear) {
            p->particles_.clear();
            ++p->simVersion_;
        }
    }
}

// Leaves playing_ alone, so a running system goes on emitting into the emptied list.
void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* p : Targets(withChildren)) {
        p->particles_.clear();
        ++p->simVersion_;
    }
}

// elapsed_ counts from Play and includes the start delay; time_ is the position within the current
// cycle and starts moving only after the delay.
bool ParticleSystem::isEmitting() const {
    if (!playing_ || !emission_.enabled || elapsed_ < main_.startDelay) return false;
    return main_.loop || time_ < main_.duration;
}

// Works on a stopped system too. Passing false has the settings checked, as no Simulate has done
// so for this call.
void ParticleSystem::Emit(int count) {
    Emit(count, false);
}

// ---------------------------------------------------------------------------------------------
// Simulation

float ParticleSystem::Random01() {
    // xorshift32: cheap, and private to this system.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // The upper 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to
    // 1.
    return float(rng_ >> 8) * (1.0f / 16777216.0f);
}

namespace {
bool Finite(const MinMaxFloat& r) {
    return std::isfinite(r.min) && std::isfinite(r.max);
}
bool Finite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// Names the first setting that can't be simulated, or returns null. Negative speeds pass and send
// particles backwards. The angle and the radius thickness need only be finite, because EmitOne
// clamps them, and burst cycles are not tested because Simulate raises them to at least 1.
const char* FirstBadValue(const ParticleSystem::MainModule& m,
                          const ParticleSystem::EmissionModule& e,
                          const ParticleSystem::ShapeModule& s) {
    if (!std::isfinite(m.duration) || m.duration < 0.0f) return "duration";
    if (!std::isfinite(m.startDelay) || m.startDelay < 0.0f) return "start delay";
    if (!Finite(m.startLifetime) || m.startLifetime.min < 0.0f || m.startLifetime.max < 0.0f)
        return "start lifetime";
    if (!Finite(m.startSpeed)) return "start speed";
    if (!Finite(m.startSize) || m.startSize.min < 0.0f || m.startSize.max < 0.0f)
        return "start size";
    if (!Finite(m.startRotation)) return "start rotation";
    if (!std::isfinite(m.gravityModifier)) return "gravity modifier";
    if (m.maxParticles < 0) return "max particles";
    if (!std::isfinite(e.rateOverTime) || e.rateOverTime < 0.0f) return "rate over time";
    for (const ParticleBurst& b : e.bursts)
        if (!std::isfinite(b.time) || !std::isfinite(b.interval) || b.count < 0 ||
            !std::isfinite(b.probability))
            return "burst";
    if (!std::isfinite(s.radius) || s.radius < 0.0f) return "shape radius";
    if (!std::isfinite(s.radiusThickness) || !std::isfinite(s.angle)) return "shape";
    if (!Finite(s.position) || !Finite(s.rotation) || !Finite(s.scale)) return "shape transform";
    return nullptr;
}
}  // namespace

// `toWorld` is null for local simulation. Without a shape the particle starts at the origin and
// heads along +z. The order of the random draws is part of a seeded effect: one more or one fewer
// changes all that follows.
void ParticleSystem::EmitOne(const Matrix4x4* toWorld, Quaternion worldRotation) {
    Vector3 pos{0, 0, 0}, dir{0, 0, 1};
    if (shape_.enabled) {
        const float r = shape_.radius;
        // Thickness 1 gives inner 0 and fills the whole shape; thickness 0 gives inner 1 and
        // leaves only the surface or rim.
        const float inner = 1.0f - Mathf::Clamp01(shape_.radiusThickness);
        auto unitVector = [&] {
            // A height spread evenly over -1 to 1 with an even angle covers the sphere uniformly;
            // two even angles would crowd the poles.
            const float z = Random01() * 2.0f - 1.0f;
            const float phi = Random01() * 2.0f * Mathf::PI;
            const float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
            return Vector3{s * std::cos(phi), s * std::sin(phi), z};
        };
        switch (shape_.shapeType) {
            case ParticleSystemShapeType::Sphere:
            case ParticleSystemShapeType::Hemisphere: {
                dir = unitVector();
                // Mirrors the lower half upwards, which keeps the spread even and needs no second
                // draw.
                if (shape_.shapeType == ParticleSystemShapeType::Hemisphere)
                    dir.z = std::fabs(dir.z);
                // Volume grows with the cube of the radius, so the draw is made between cubes and
                // the root taken afterwards; a plain draw would crowd the centre. With inner 0.5 a
                // draw of 0.5 gives 0.5625, whose cube root is about 0.83 of the radius.
                const float i3 = inner * inner * inner;
                pos = dir * (r * std::cbrt(Mathf::LerpUnclamped(i3, 1.0f, Random01())));
                break;
            }
            case ParticleSystemShapeType::Circle:
            case ParticleSystemShapeType::Cone: {
                const float phi = Random01() * 2.0f * Mathf::PI;
                // The same for a disc, where area grows with the square: inner 0.5 and a draw of
                // 0.5 give the root of 0.625, about 0.79.
                const float f = std::sqrt(Mathf::LerpUnclamped(inner * inner, 1.0f, Random01()));
                const Vector3 radial{std::cos(phi), std::sin(phi), 0.0f};
                pos = radial * (r * f);
                if (shape_.shapeType == ParticleSystemShapeType::Circle) {
                    dir = radial;
                } else {
                    // The spread grows from the axis to `angle` at the rim.
                    const float a = Mathf::Clamp(shape_.angle, 0.0f, 90.0f) * Mathf::Deg2Rad *
                                    (r > 0.0f ? f : Random01());
                    // The tilt `a` is measured from +z: angle 30 with f = 0.5 gives 15 degrees. At
                    // radius 0 the start points coincide, so a random fraction takes the place of
                    // f.
                    dir = radial * std::sin(a) + Vector3{0, 0, std::cos(a)};
                }
                break;
            }
            case ParticleSystemShapeType::Box:
                // A unit cube around the origin, given its size by shape_.scale below. The
                // direction stays +z.
                pos = {Random01() - 0.5f, Random01() - 0.5f, Random01() - 0.5f};
                break;
        }
        const Quaternion rot = Quaternion::Euler(shape_.rotation);
        // Scaled, then rotated, then moved, so the scale acts along the shape's own axes. The
        // direction is only rotated: flattening a sphere changes where particles start, not where
        // they head.
        pos = rot * Vector3::Scale(pos, shape_.scale) + shape_.position;
        dir = (rot * dir).Normalized();
    }
    Particle p;
    // The lower limit keeps RenderParticles from dividing by zero when the lifetime is set to 0.
    p.startLifetime = std::max(Draw(main_.startLifetime), 1e-4f);
    p.remainingLifetime = p.startLifetime;
    p.startSize = Draw(main_.startSize);
    p.rotation = Draw(main_.startRotation);
    p.startColor = main_.startColor;
    const float speed = Draw(main_.startSpeed);
    // The velocity takes only the rotation, so a scaled object moves the start points but does not
    // speed up its particles.
    if (toWorld) {
        p.position = toWorld->MultiplyPoint3x4(pos);
        p.velocity = (worldRotation * dir) * speed;
    } else {
        p.position = pos;
        p.velocity = dir * speed;
    }
    particles_.push_back(p);
}

// `checked` is true when Simulate has already validated the settings in the same advance, which
// saves doing it for every burst.
void ParticleSystem::Emit(int count, bool checked) {
    if (count <= 0) return;
    if (!checked) {
        if (const char* bad = FirstBadValue(main_, emission_, shape_)) {
            if (!reportedBad_) {
                reportedBad_ = true;
                Console::LogError("ParticleSystem on '" +
                                      (gameObject() ? gameObject()->GetName() : std::string("?")) +
                                      "' has a bad " + bad + "; it emits nothing until fixed",
                                  this);
            }
            return;
        }
    }
    const size_t room = size_t(std::max(main_.maxParticles, 0));
    // Also covers a limit lowered below the present count, where the subtraction in the next step
    // would wrap round. With a limit of 100 and 95 alive, a request for 10 becomes 5.
    if (particles_.size() >= room) return;
    count = int(std::min<size_t>(size_t(count), room - particles_.size()));
    const bool world = main_.simulationSpace == ParticleSystemSimulationSpace::World;
    Matrix4x4 toWorld;
    Quaternion rot = Quaternion::Identity();
    if (world && transform()) {
        toWorld = transform()->localToWorldMatrix();
        rot = transform()->rotation();
    }
    particles_.reserve(particles_.size() + size_t(count));
    for (int i = 0; i < count; ++i) EmitOne(world ? &toWorld : nullptr, rot);
    ++simVersion_;
}

// Old particles move before new ones are emitted, so a new particle is first drawn where it
// started. A dt that is 0, negative or not finite changes nothing.
void ParticleSystem::Simulate(float dt) {
    if (!std::isfinite(dt) || dt <= 0.0f) return;
    const char* bad = FirstBadValue(main_, emission_, shape_);

    // Age, fall and move; the dead leave by swapping with the last.
    if (!particles_.empty()) {
        Vector3 g{0, 0, 0};
        // Skipped when a setting is bad, as the modifier itself may be the one that is not finite.
        // For local simulation gravity is turned into the object's space, or it would pull askew
        // on a rotated object.
        if (!bad && main_.gravityModifier != 0.0f) {
            g = (Physics::installed() ? Physics::gravity() : Vector3{0, -9.81f, 0}) *
                main_.gravityModifier;
            if (main_.simulationSpace == ParticleSystemSimulationSpace::Local && transform())
                g = transform()->InverseTransformDirection(g);
        }
        const Vector3 dv = g * dt;
        for (size_t i = 0; i < particles_.size();) {
            Particle& p = particles_[i];
            p.remainingLifetime -= dt;
            if (p.remainingLifetime <= 0.0f) {
                // The index stays put, because the particle moved into this place has not been
                // aged yet. The order of the particles is not kept.
                p = particles_.back();
                particles_.pop_back();
                continue;
            }
            // Velocity before position: from rest, with gravity -9.81 and dt 0.1, the speed
            // becomes -0.981 and the particle drops 0.0981 in the same step.
            p.velocity += dv;
            p.position += p.velocity * dt;
            ++i;
        }
        ++simVersion_;
    }

    // Only after the movement, so the particles of a stopped system live out their time.
    if (!playing_) return;
    if (bad) {
        Emit(1, false);  // reports once
        return;
    }
    // The start delay, then the duration cycle by cycle.
    float active = dt;
    // The advance that crosses the delay emits only for the part beyond it: delay 0.5, elapsed 0.4
    // and dt 0.3 leave 0.2 active. elapsed_ is not reset by a loop, so the delay applies once per
    // Play.
    if (elapsed_ < main_.startDelay) {
        const float wait = main_.startDelay - elapsed_;
        elapsed_ += dt;
        if (dt <= wait) return;
        active = dt - wait;
    } else {
        elapsed_ += dt;
    }
    // The list of bursts can change while playing; the counters must match it in size, as they are
    // indexed together.
    if (burstCyclesDone_.size() != emission_.bursts.size())
        burstCyclesDone_.assign(emission_.bursts.size(), 0);
    // Splits the time at the cycle's end so that bursts fire in every cycle passed: duration 1,
    // time 0.9 and active 0.3 make a step of 0.1 to the end, then one of 0.2 from the start.
    for (int cycle = 0; active > 0.0f && cycle < kMaxCyclesPerAdvance; ++cycle) {
        if (!main_.loop && time_ >= main_.duration) break;
        const float step = std::min(active, std::max(main_.duration - time_, 0.0f));
        const float end = time_ + step;
        if (emission_.enabled) {
            // The fraction is carried over so low rates aren't lost: 50 per second at 0.05 s gives
            // 2.5, so 2 are emitted, and the next step makes 3.0 and emits 3.
            emitCarry_ += emission_.rateOverTime * step;
            const float n = std::floor(emitCarry_);
            emitCarry_ -= n;
            Emit(int(n), true);
            for (size_t b = 0; b < emission_.bursts.size(); ++b) {
                const ParticleBurst& burst = emission_.bursts[b];
                int& done = burstCyclesDone_[b];
                // Fires every repetition due by `end`, late ones included; `done` stops it from
                // firing twice. Time 0.5, interval 0.2 and 3 cycles are due at 0.5, 0.7 and 0.9.
                // Interval 0 fires them together.
                while (done < std::max(burst.cycles, 1) &&
                       burst.time + float(done) * burst.interval <= end) {
                    // Counted before the roll, so a failed chance uses up the repetition instead
                    // of being rolled again next frame. At probability 1 no random number is
                    // drawn.
                    ++done;
                    if (burst.probability >= 1.0f || Random01() < burst.probability)
                        Emit(burst.count, true);
                }
            }
        }
        time_ = end;
        active -= step;
        // The counters go back to 0 with the time, so the bursts are due again in the new cycle.
        if (main_.loop && time_ >= main_.duration) {
            time_ = 0.0f;
            std::fill(burstCyclesDone_.begin(), burstCyclesDone_.end(), 0);
            // A looping system of duration 0 uses up no time and would spin here; it gets one pass
            // per advance.
            if (main_.duration <= 0.0f) break;
        }
        if (step <= 0.0f) break;
    }
    // A one-shot system counts as playing until its last particle has died, not just until it
    // stops emitting.
    if (!main_.loop && time_ >= main_.duration && particles_.empty()) playing_ = false;
}

// ---------------------------------------------------------------------------------------------
// Render data

const RenderParticle* ParticleSystem::RenderParticles() const {
    const bool local = main_.simulationSpace == ParticleSystemSimulationSpace::Local;
    // Rebuilt at most once per frame: local particles follow the transform up to the draw.
    if (renderVersion_ == simVersion_ && renderFrame_ == Time::frameCount()) return render_.data();
    renderVersion_ = simVersion_;
    renderFrame_ = Time::frameCount();
    // May reallocate, so a pointer returned earlier is good only until the next rebuild.
    render_.resize(particles_.size());
    Matrix4x4 toWorld;
    if (local && transform()) toWorld = transform()->localToWorldMatrix();
    // The gradient sampled once per frame; each particle reads the table.
    constexpr int kSteps = 64;
    // One entry more than there are steps, so that table[k + 1] exists for the last step.
    Color table[kSteps + 1];
    const bool tint = colorOverLifetime_.enabled;
    if (tint)
        for (int i = 0; i <= kSteps; ++i)
            table[i] = colorOverLifetime_.color.Evaluate(float(i) / float(kSteps));
    const bool sizeCurve = sizeOverLifetime_.enabled;
    const float size0 = sizeOverLifetime_.start, size1 = sizeOverLifetime_.end;
    for (size_t i = 0; i < particles_.size(); ++i) {
        const Particle& p = particles_[i];
        // 0 at birth, 1 at death.
        const float age = Mathf::Clamp01(1.0f - p.remainingLifetime / p.startLifetime);
        float r = p.startColor.r, g = p.startColor.g, b = p.startColor.b, a = p.startColor.a;
        if (tint) {
            const float x = age * float(kSteps);
            // Age 0.3 gives x = 19.2, so entry 19 blended 0.2 towards 20. At age 1 x is 64; the
            // limit keeps k at 63 with f = 1, which reads the last entry without running past it.
            const int k = std::min(int(x), kSteps - 1);
            const float f = x - float(k);
            const Color& c0 = table[k];
            const Color& c1 = table[k + 1];
            r *= c0.r + (c1.r - c0.r) * f;
            g *= c0.g + (c1.g - c0.g) * f;
            b *= c0.b + (c1.b - c0.b) * f;
            a *= c0.a + (c1.a - c0.a) * f;
        }
        RenderParticle& out = render_[i];
        // World particles were transformed when emitted and must not be transformed again.
        out.position = local ? toWorld.MultiplyPoint3x4(p.position) : p.position;
        // The curve is a factor on the start size: from 1 to 0, a particle at age 0.25 has 0.75 of
        // it. The object's scale does not enter.
        out.size = sizeCurve ? p.startSize * (size0 + (size1 - size0) * age) : p.startSize;
        out.color = Color(r, g, b, a);
        out.rotation = p.rotation;
    }
    return render_.data();
}

// The length of the array RenderParticles returns, which has no terminator of its own. Read both
// without a Simulate, Emit or Clear in between, or they may disagree.
size_t ParticleSystem::RenderParticleCount() const {
    return particles_.size();
}

}  // namespace Engine
