#pragma once
// Frame timing, read by game code; written only by the engine loop.

#include <atomic>
#include <cstdint>

namespace Engine {

class Time {
public:
    static float deltaTime() { return deltaTime_; }
    static float unscaledDeltaTime() { return unscaledDeltaTime_; }
    static float fixedDeltaTime() { return fixedDeltaTime_; }
    static void SetFixedDeltaTime(float dt) { fixedDeltaTime_ = dt; }
    static float timeScale() { return timeScale_; }
    static void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
    // Game time since start (scaled); during fixed steps, the time of the step.
    static double time() { return time_.load(std::memory_order_relaxed); }
    static double unscaledTime() { return unscaledTime_; }
    static double fixedTime() { return fixedTime_; }
    // Real seconds since start, unaffected by the time scale.
    static double realtimeSinceStartup() { return realtime_; }
    static int64_t frameCount() { return frameCount_.load(std::memory_order_relaxed); }
    static bool inFixedTimeStep() { return inFixedStep_; }
    // The frame rate the loop aims for; 0 or less means as fast as possible.
    static int targetFrameRate() { return targetFrameRate_; }
    static void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    // The largest frame time the loop lets through (a debugger stop is not a 10 s frame).
    static float maximumDeltaTime() { return maximumDeltaTime_; }

private:
    friend class EngineLoop;
    friend class TimeTestAccess;
    static void Reset();
    static inline float deltaTime_ = 0.0f;
    static inline float unscaledDeltaTime_ = 0.0f;
    static inline float fixedDeltaTime_ = 0.02f;
    static inline float timeScale_ = 1.0f;
    // Atomic because the event log stamps records written on any thread with them.
    static inline std::atomic<double> time_{0.0};
    static inline double unscaledTime_ = 0.0;
    static inline double fixedTime_ = 0.0;
    static inline double realtime_ = 0.0;
    static inline std::atomic<int64_t> frameCount_{0};
    static inline bool inFixedStep_ = false;
    static inline int targetFrameRate_ = 60;
    static inline float maximumDeltaTime_ = 1.0f / 3.0f;
};

}  // namespace Engine
