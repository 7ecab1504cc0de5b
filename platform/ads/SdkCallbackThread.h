#pragma once
// The thread an advert SDK delivers its callbacks on. Real SDKs call back from their own
// threads; the simulators do the same so that the adapters above them are held to it.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace Platform::Ads {

class SdkCallbackThread {
public:
    SdkCallbackThread();
    ~SdkCallbackThread();
    SdkCallbackThread(const SdkCallbackThread&) = delete;
    SdkCallbackThread& operator=(const SdkCallbackThread&) = delete;

    // Any thread. Callbacks run one at a time, in posting order.
    void Post(std::function<void()> callback);
    // Blocks until every callback posted before this call has run. Not from the thread itself.
    void WaitIdle();
    bool IsCallbackThread() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    uint64_t posted_ = 0;
    uint64_t done_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace Platform::Ads
