#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Event.h"

using namespace Engine;

namespace {

// What an earlier handler does to a later one during the same call; the later one must not
// run once it is gone, and handlers added meanwhile wait for the next call.
TEST(EventTest, ChangesMadeByAHandlerDuringACall) {
    struct Case {
        const char* name;
        void (*act)(Event<int>&, Connection& later);
        std::vector<std::string> firstCall, secondCall;
    } cases[] = {
        {"removes the later one",
         [](Event<int>&, Connection& later) { later.Disconnect(); },
         {"first"},
         {"first"}},
        {"clears the event", [](Event<int>& e, Connection&) { e.Clear(); }, {"first"}, {}},
        {"does nothing", [](Event<int>&, Connection&) {}, {"first", "later"}, {"first", "later"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Event<int> event;
        std::vector<std::string> calls;
        Connection later;
        bool acted = false;
        Connection first = event.Add([&](int) {
            calls.push_back("first");
            if (!std::exchange(acted, true)) c.act(event, later);
        });
        later = event.Add([&](int) { calls.push_back("later"); });
        event.Invoke(1);
        EXPECT_EQ(calls, c.firstCall);
        calls.clear();
        event.Invoke(2);
        EXPECT_EQ(calls, c.secondCall);
    }
}

TEST(EventTest, AHandlerAddedDuringACallWaitsForTheNextOne) {
    Event<> event;
    int added = 0;
    Connection keep;
    ScopedConnection adder = event.Add([&] {
        if (!keep.Connected()) keep = event.Add([&] { ++added; });
    });
    event.Invoke();
    EXPECT_EQ(added, 0);
    event.Invoke();
    EXPECT_EQ(added, 1);
}

// Listeners come and go on one thread while others log. Under the thread sanitizer this is
// where an unguarded list shows; here, a listener that was disconnected hears nothing more
// from the thread that disconnected it.
TEST(EventTest, ConsoleListenersComeAndGoWhileOtherThreadsLog) {
    Console::SetEcho(false);
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back([&] {
            while (!stop) Console::Log("listener churn");
        });
    for (int i = 0; i < 200; ++i) {
        std::atomic<int> heardHere{0};
        const auto self = std::this_thread::get_id();
        Connection c = Console::AddListener([&heardHere, self](LogLevel, std::string_view line) {
            if (std::this_thread::get_id() == self && line == "from the owner") ++heardHere;
        });
        Console::Log("from the owner");
        c.Disconnect();
        Console::Log("from the owner");
        EXPECT_EQ(heardHere.load(), 1) << "round " << i;
    }
    stop = true;
    for (auto& t : loggers) t.join();
    Console::SetEcho(true);
}

}  // namespace
