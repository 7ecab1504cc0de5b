#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/Lockstep.h"
#include "engine/core/MainThreadQueue.h"

using namespace Engine;

namespace {

class LockstepTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainThreadQueue::Reset();
        Lockstep::SetEnabled(true);
    }
    void TearDown() override {
        Lockstep::SetEnabled(false);
        MainThreadQueue::Reset();
    }
};

// Work finishing on other threads in any order, some of it late, reports at the first drain
// after it began, in the order it began; a piece that will never report holds nothing up.
TEST_F(LockstepTest, ReportsComeAtTheNextDrainInTheOrderTheWorkBegan) {
    std::vector<int> order;
    const uint64_t first = Lockstep::Begin();
    const uint64_t dropped = Lockstep::Begin();
    const uint64_t second = Lockstep::Begin();
    const uint64_t third = Lockstep::Begin();
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Lockstep::Finish(first, [&] { order.push_back(1); });
    });
    std::thread early([&] {
        Lockstep::Finish(third, [&] { order.push_back(3); });
        Lockstep::Finish(second, [&] { order.push_back(2); });
    });
    early.join();
    Lockstep::Drop(dropped);
    MainThreadQueue::Drain();
    late.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Lockstep::Open(), 0u);
}

TEST_F(LockstepTest, AReportOfDroppedWorkIsNeverRunAndWithoutLockstepReportsGoAtOnce) {
    bool ran = false;
    const uint64_t ticket = Lockstep::Begin();
    Lockstep::Finish(ticket, [&] { ran = true; });
    Lockstep::Drop(ticket);
    MainThreadQueue::Drain();
    EXPECT_FALSE(ran);

    Lockstep::SetEnabled(false);
    EXPECT_EQ(Lockstep::Begin(), 0u);
    Lockstep::Finish(0, [&] { ran = true; });
    EXPECT_EQ(MainThreadQueue::Pending(), 1u);
    MainThreadQueue::Drain();
    EXPECT_TRUE(ran);
}

// Work that never reports delays a drain by the limit only, and says so; what finished before
// it still runs in order.
TEST_F(LockstepTest, WorkThatNeverReportsDelaysTheDrainByTheLimitOnly) {
    std::vector<int> order;
    const uint64_t done = Lockstep::Begin();
    const uint64_t stuck = Lockstep::Begin();
    Lockstep::Finish(done, [&] { order.push_back(1); });
    Lockstep::Settle(0.05);
    EXPECT_EQ(MainThreadQueue::Pending(), 1u);
    EXPECT_EQ(Lockstep::Open(), 1u);
    Lockstep::Drop(stuck);
    MainThreadQueue::Drain();
    EXPECT_EQ(order, std::vector<int>{1});
}

}  // namespace
