/*
 * Runs posted callbacks one at a time on an owned thread, with one mutex guarding the queue and
 * the counters that WaitIdle compares.
 */
#include "platform/ads/SdkCallbackThread.h"

#include <exception>
#include <string>

#include "engine/core/Console.h"

namespace Platform::Ads {

// thread_ is declared last, so everything Run() uses is constructed before the thread starts.
SdkCallbackThread::SdkCallbackThread() : thread_([this] { Run(); }) {}

SdkCallbackThread::~SdkCallbackThread() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void SdkCallbackThread::Post(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(callback));
        ++posted_;
    }
    wake_.notify_one();
}

void SdkCallbackThread::WaitIdle() {
    std::unique_lock lock(mutex_);
    // With 5 posted and 3 done this waits for 5; later posts do not extend the wait.
    uint64_t target = posted_;
    idle_.wait(lock, [&] { return done_ >= target || stop_; });
}

void SdkCallbackThread::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        // Callbacks still queued at shutdown are dropped: their listeners are going away.
        if (stop_) return;
        auto callback = std::move(queue_.front());
        queue_.pop_front();
        // Unlocked so that a callback can itself call Post.
        lock.unlock();
        try {
            callback();
        } catch (const std::exception& e) {
            Engine::Console::LogError(std::string("Advert SDK callback failed: ") + e.what());
        }
        lock.lock();
        // Failed callbacks count too, otherwise WaitIdle would hang.
        ++done_;
        idle_.notify_all();
    }
}

}  // namespace Platform::Ads
