#include "engine/core/MainThreadQueue.h"

#include <mutex>
#include <thread>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"

namespace Engine {
namespace {
std::mutex gMutex;
std::vector<std::function<void()>> gPending;
std::vector<std::function<void()>> gRunning;  // reused between drains
std::thread::id gMainThread = std::this_thread::get_id();
}  // namespace

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard lock(gMutex);
    gPending.push_back(std::move(work));
}

size_t MainThreadQueue::Drain() {
    {
        std::lock_guard lock(gMutex);
        if (gPending.empty()) return 0;
        gRunning.swap(gPending);
    }
    size_t n = gRunning.size();
    for (auto& work : gRunning) {
        try {
            work();
        } catch (const std::exception& e) {
            Console::LogError(std::string("Main-thread work failed: ") + e.what());
        }
    }
    gRunning.clear();
    return n;
}

size_t MainThreadQueue::Pending() {
    std::lock_guard lock(gMutex);
    return gPending.size();
}

bool MainThreadQueue::IsMainThread() {
    return std::this_thread::get_id() == gMainThread;
}
void MainThreadQueue::BindMainThread() {
    gMainThread = std::this_thread::get_id();
}

void MainThreadQueue::Reset() {
    std::lock_guard lock(gMutex);
    gPending.clear();
}

void Messages::Send(std::string_view objectName, std::string_view method, std::string argument) {
    MainThreadQueue::Post([name = std::string(objectName), m = std::string(method),
                           arg = std::move(argument)] { Deliver(name, m, arg); });
}

bool Messages::Deliver(std::string_view objectName, std::string_view method,
                       const std::string& argument) {
    GameObject* target = GameObject::Find(objectName);
    if (!target) {
        Console::LogWarning("Message " + std::string(method) + " to missing object '" +
                            std::string(objectName) + "' dropped");
        return false;
    }
    bool delivered = false;
    for (auto* b : target->GetComponents<Behaviour>()) {
        if (const auto* handler = b->FindMessage(method)) {
            auto call = *handler;  // the handler may register more messages on b
            call(argument);
            delivered = true;
        }
    }
    if (!delivered)
        Console::LogWarning("No receiver for message " + std::string(method) + " on '" +
                            std::string(objectName) + "'");
    return delivered;
}

}  // namespace Engine
