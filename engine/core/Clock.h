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
    // A clock whose time passes by itself is paced by the loop sleeping until the next frame
    // is due; one that moves only when told is advanced by the loop's fixed frame time.
    virtual bool MovesByItself() const = 0;
    // Moves a clock that moves only when told; one that moves by itself ignores it.
    virtual void Advance(double seconds) {}
};

class RealClock final : public IClock {
public:
    double Now() const override;
    void SleepUntil(double seconds) override;
    bool MovesByItself() const override { return true; }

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
    bool MovesByItself() const override { return false; }
    void Advance(double seconds) override { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_ = 0.0;
};

// Moves by the loop's fixed step like a manual clock, and holds every step back until as much
// real time has passed: a session in a window at a person's pace that runs frame for frame
// like a --speed max replay of it (--record). A machine too slow for the step plays slower
// rather than taking longer steps.
class SteppedRealClock final : public IClock {
public:
    double Now() const override { return now_; }
    void SleepUntil(double seconds) override {
        if (seconds > now_) now_ = seconds;
    }
    bool MovesByItself() const override { return false; }
    void Advance(double seconds) override;

private:
    RealClock real_;
    double now_ = 0.0;
    double behind_ = 0.0;  // real seconds lost to slow frames, not made up for
};

}  // namespace Engine
