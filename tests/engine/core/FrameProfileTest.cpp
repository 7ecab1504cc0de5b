#include "engine/core/FrameProfile.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "engine/core/Behaviour.h"
#include "engine/core/EngineSystem.h"
#include "engine/core/GameObject.h"
#include "support/EngineFixture.h"

using namespace Engine;
using SteadyClock = std::chrono::steady_clock;

namespace {
constexpr double kSpin = 0.004;  // seconds of work per measured piece

// Works for at least `seconds` of real time (the profile counts real time).
void Spin(double seconds) {
    const auto until = SteadyClock::now() + std::chrono::duration<double>(seconds);
    while (SteadyClock::now() < until) {
    }
}

double Elapsed(SteadyClock::time_point since) {
    return std::chrono::duration<double>(SteadyClock::now() - since).count();
}

std::array<double, size_t(FramePart::Count)> Totals() {
    std::array<double, size_t(FramePart::Count)> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = FrameProfile::Seconds(FramePart(i));
    return out;
}

double Sum(const std::array<double, size_t(FramePart::Count)>& totals) {
    double sum = 0;
    for (double s : totals) sum += s;
    return sum;
}

// Time counts once: a part holds at least the work done in it, and all the parts together
// hold no more than the time that passed (an inner scope's time is not also the outer's).
TEST(FrameProfileTest, NestedScopesCountTheirTimeOnceInTheInnermostPart) {
    FrameProfile::Reset();
    const auto start = SteadyClock::now();
    {
        FrameProfile::Scope render(FramePart::Render);
        Spin(kSpin);
        {
            FrameProfile::Scope ui(FramePart::UI);
            Spin(kSpin);
            FrameProfile::Scope again(FramePart::UI);  // the same part: no second count
            Spin(kSpin);
        }
        FrameProfile::Scope game(FramePart::Game);
        Spin(kSpin);
    }
    const double elapsed = Elapsed(start);
    Spin(kSpin);  // outside every scope: not counted

    const auto t = Totals();
    EXPECT_GE(t[size_t(FramePart::Render)], kSpin * 0.95);
    EXPECT_GE(t[size_t(FramePart::UI)], 2 * kSpin * 0.95);
    EXPECT_GE(t[size_t(FramePart::Game)], kSpin * 0.95);
    EXPECT_LE(Sum(t), elapsed * 1.05);
}

TEST(FrameProfileTest, DisabledCountsNothing) {
    FrameProfile::Reset();
    FrameProfile::SetEnabled(false);
    {
        FrameProfile::Scope physics(FramePart::Physics);
        Spin(kSpin);
    }
    FrameProfile::SetEnabled(true);
    EXPECT_EQ(Sum(Totals()), 0.0);
}

// The loop counts behaviours as game, and each system in the part it names.
class BusySystem final : public EngineSystem {
public:
    FramePart framePart() const override { return FramePart::Physics; }
    void OnFixedStep() override { Spin(kSpin); }
};
class BusyBehaviour final : public Behaviour {
public:
    void Update() override { Spin(kSpin); }
};

class FrameProfileLoopTest : public BillowTest::EngineFixture {};

TEST_F(FrameProfileLoopTest, PhasesCountInTheirParts) {
    BusySystem system;
    EngineLoop::AddSystem(&system);
    GameObject::Create("busy")->AddComponent<BusyBehaviour>();
    FrameProfile::Reset();
    const auto start = SteadyClock::now();
    RunFrames(3);  // 3/60 s: two fixed steps of 0.02 s
    const double elapsed = Elapsed(start);
    EngineLoop::RemoveSystem(&system);

    const auto t = Totals();
    EXPECT_GE(t[size_t(FramePart::Game)], 3 * kSpin * 0.95);
    EXPECT_GE(t[size_t(FramePart::Physics)], 2 * kSpin * 0.95);
    EXPECT_LE(Sum(t), elapsed * 1.05);
}
}  // namespace
