/*
 * Exercises the handing of work from any thread to the main thread. Posted closures wait in a
 * queue until the main thread drains it, and messages sent to named objects from other threads are
 * likewise delivered later, during a frame. Some tests drain by hand to count what ran, others let
 * RunFrames do it. The two draining calls part ways when an item throws: Drain carries on with the
 * rest, while DrainOrThrow passes the exception on and keeps the items behind it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "support/EngineFixture.h"

using namespace Engine;

namespace {
class MainThreadQueueTest : public BillowTest::EngineFixture {};

TEST_F(MainThreadQueueTest, EightPostersKeepTheirOrderAndRunOnTheMainThread) {
    constexpr int kThreads = 8, kPerThread = 2000;
    // One list per poster, touched only by the drained closures and by the checks after the joins.
    // All of that happens on this thread, so plain vectors need no lock.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> offMain{0};
    // Holds the posters back until all are created, so that their posts overlap instead of running
    // one thread after another.
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i)
                MainThreadQueue::Post([&, t, i] {
                    if (!MainThreadQueue::IsMainThread()) ++offMain;
                    seen[t].push_back(i);
                });
            // Raised after a thread's last post. Once the main thread reads 8, everything is in
            // the queue, and one more drain brings the total to 8 * 2000 = 16000.
            finished.fetch_add(1);
        });
    go = true;
    // Drain while they post, as frames would, until every poster is done; then once more for
    // what the last ones posted. Nothing lost shows as the exact total.
    size_t total = 0;
    while (finished.load() < kThreads) {
        total += MainThreadQueue::Drain();
        std::this_thread::yield();
    }
    for (auto& th : threads) th.join();
    total += MainThreadQueue::Drain();
    EXPECT_EQ(total, size_t(kThreads * kPerThread));
    EXPECT_EQ(offMain.load(), 0);
    for (int t = 0; t < kThreads; ++t) {
        // Checked first and fatally, since the loop below indexes up to kPerThread.
        ASSERT_EQ(seen[t].size(), size_t(kPerThread));
        for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST_F(MainThreadQueueTest, WorkPostedWhileDrainingWaitsForTheNextDrain) {
    std::vector<int> order;
    // The inner post arrives while the first drain is running. That drain returns 2 and leaves the
    // new item for the next one, so work that posts itself again cannot keep a drain going
    // forever.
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
    // Joined at once, so the send is complete before the check below; an empty list then proves
    // the delivery was put off, not that the thread was slow.
    std::thread([] { Messages::Send("VELMORA", "OnConsent", "granted"); }).join();
    std::thread([] { Messages::Send("Nobody", "OnConsent", "x"); }).join();
    std::thread([] { Messages::Send("VELMORA", "Unknown", "x"); }).join();
    EXPECT_TRUE(r->got.empty()) << "delivered on the main thread, not on the sender's";
    RunFrames(1);
    EXPECT_EQ(r->got, (std::vector<std::string>{"granted"}));
    // Deliver bypasses the queue and reports through its result whether a listener was found.
    EXPECT_FALSE(Messages::Deliver("Nobody", "OnConsent", "x"));
}

TEST_F(MainThreadQueueTest, AMessageGoesToTheFirstActiveObjectOfTheNameThatListens) {
    struct Receiver : Behaviour {
        std::vector<std::string> got;
        void Awake() override {
            RegisterMessage("OnConsent", [this](const std::string& a) { got.push_back(a); });
        }
    };
    GameObject::Create("VELMORA");  // same name, listens to nothing
    auto* asleep = GameObject::Create("VELMORA")->AddComponent<Receiver>();
    // Awake has already registered the handler, so this object is passed over for being inactive,
    // not for lacking a listener.
    asleep->gameObject()->SetActive(false);
    auto* listener = GameObject::Create("VELMORA")->AddComponent<Receiver>();
    auto* second = GameObject::Create("VELMORA")->AddComponent<Receiver>();
    EXPECT_TRUE(Messages::Deliver("VELMORA", "OnConsent", "granted"));
    EXPECT_EQ(listener->got, (std::vector<std::string>{"granted"}));
    EXPECT_TRUE(asleep->got.empty());
    EXPECT_TRUE(second->got.empty());
}

TEST_F(MainThreadQueueTest, WorkThatThrowsAnythingRunsOnceAndTheRestStillRuns) {
    int before = 0, after = 0;
    MainThreadQueue::Post([&] { ++before; });
    MainThreadQueue::Post([] { throw 42; });  // not a std::exception
    MainThreadQueue::Post([] { throw std::runtime_error("boom"); });
    MainThreadQueue::Post([&] { ++after; });
    // Items that threw are counted too: two that ran through plus two that failed.
    EXPECT_EQ(MainThreadQueue::Drain(), 4u);
    EXPECT_EQ(MainThreadQueue::Drain(), 0u) << "nothing left over to run again";
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}

TEST_F(MainThreadQueueTest, DrainOrThrowStopsAtAFailureAndKeepsTheRestFirstInLine) {
    std::vector<int> ran;
    MainThreadQueue::Post([&] { ran.push_back(1); });
    MainThreadQueue::Post([] { throw 7; });
    MainThreadQueue::Post([&] { ran.push_back(2); });
    // The failing item is used up. One item stays pending, the later post makes it two, and the
    // older of them runs first, which gives 1, 2, 3.
    EXPECT_THROW(MainThreadQueue::DrainOrThrow(), int);
    MainThreadQueue::Post([&] { ran.push_back(3); });
    EXPECT_EQ(MainThreadQueue::Pending(), 2u);
    EXPECT_EQ(MainThreadQueue::DrainOrThrow(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThreadQueueTest, ResetDropsWorkWhoseDestructorPosts) {
    struct PostsWhenDropped {
        bool armed = true;
        PostsWhenDropped() = default;
        // Moving takes the armed flag along, so the emptied temporaries on the way into the queue
        // post nothing when they die. The single pending item expected at the end depends on this.
        PostsWhenDropped(PostsWhenDropped&& o) noexcept : armed(std::exchange(o.armed, false)) {}
        PostsWhenDropped(const PostsWhenDropped& o) : armed(o.armed) {}
        ~PostsWhenDropped() {
            if (armed) MainThreadQueue::Post([] {});
        }
    };
    bool ran = false;
    MainThreadQueue::Post([&ran, guard = PostsWhenDropped()] { ran = true; });
    MainThreadQueue::Reset();  // would deadlock if the closure died under the queue's lock
    EXPECT_FALSE(ran);
    EXPECT_EQ(MainThreadQueue::Pending(), 1u) << "what the destructor posted waits its turn";
}

}  // namespace
