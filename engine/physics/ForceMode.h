#pragma once
// How Rigidbody::AddForce reads its vector. Values are the ones content files and scripts store.

namespace Engine {

enum class ForceMode {
    Force = 0,           // newtons, applied over the step: dv = F / m * dt
    Impulse = 1,         // newton-seconds, applied at once: dv = F / m
    VelocityChange = 2,  // dv = F, whatever the mass
    Acceleration = 5,    // m/s², applied over the step, whatever the mass: dv = F * dt
};

enum class RigidbodyInterpolation { None = 0, Interpolate = 1, Extrapolate = 2 };

enum class CollisionDetectionMode { Discrete = 0, Continuous = 1, ContinuousDynamic = 2 };

}  // namespace Engine
