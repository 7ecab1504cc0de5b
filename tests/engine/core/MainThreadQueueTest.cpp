#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {
class MainThreadQueueTest : public BillowTest::EngineFixture {};

TEST_F(MainThreadQueueTest, EightPostersKeepTheirOrderAndRunOnTheMainThread) {
    constexpr int kThreads = 8, kPerThread = 2000;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offMain{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                MainThreadQueue::Post([&, t, i] {
                    if (!MainThreadQueue::IsMainThread()) ++offMain;
                    seen[t].push_back(i);
                });
        });
    go = true;
    // Drain while they post, as frames would.
    size_t total = 0;
    while (total < size_t(kThreads * kPerThread)) {
        total += MainThreadQueue::Drain();
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(offMain.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(MainThreadQueueTest, WorkPostedWhileDrainingWaitsForTheNextDrain) {
    std::vector<int> order;
    MainThreadQueue::Post([&] {
        order.push_back(1);
        MainThreadQueue::Post([&] { order.push_back(3); });
    });
    MainThreadQueue::Post([&] { order.push_back(2); });
    EXPECT_EQ(MainThreadQueue::Drain(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(MainThreadQueue::Drain(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThreadQueueTest, MessagesReachRegisteredMethodsOfNamedObjects) {
    struct Receiver : Behaviour {
        std::vector<std::string> got;
        void Awake() override {
            RegisterMessage("OnConsent", [this](const std::string& a) { got.push_back(a); });
        }
    };
    auto* r = GameObject::Create("VELMORA")->AddComponent<Receiver>();
    std::thread([] { Messages::Send("VELMORA", "OnConsent", "granted"); }).join();
    std::thread([] { Messages::Send("Nobody", "OnConsent", "x"); }).join();
    std::thread([] { Messages::Send("VELMORA", "Unknown", "x"); }).join();
    EXPECT_TRUE(r->got.empty()) << "delivered on the main thread, not on the sender's";
    RunFrames(1);
    EXPECT_EQ(r->got, (std::vector<std::string>{"granted"}));
    EXPECT_FALSE(Messages::Deliver("Nobody", "OnConsent", "x"));
}

}  // namespace
