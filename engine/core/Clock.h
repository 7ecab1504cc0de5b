#pragma once
// Where the loop gets "now" from. Nothing else in the engine reads the wall clock.

#include <chrono>

namespace Engine {

class IClock {
public:
    virtual ~IClock() = default;
    // Seconds since an arbitrary start, monotonic.
    virtual double Now() const = 0;
    // Waits until `seconds` on this clock (the real clock sleeps; a manual clock jumps).
    virtual void SleepUntil(double seconds) = 0;
};

class RealClock final : public IClock {
public:
    double Now() const override;
    void SleepUntil(double seconds) override;

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Moves only when told to: tests, and headless runs faster than real time.
class ManualClock final : public IClock {
public:
    double Now() const override { return now_; }
    void SleepUntil(double seconds) override {
        if (seconds > now_) now_ = seconds;
    }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_ = 0.0;
};

}  // namespace Engine
