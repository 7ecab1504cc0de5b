#pragma once
// The rewarded-video requests of an adapter and which of them still owe their outcome. Each
// request gets a number; its success, cancel or failure goes out once (Close answers true the
// first time only), its display once, and a reward callback counts for the request on screen
// and only while that request is open. So a repeated or late callback can never pay twice.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace Tessaro::HyperCasual {

class IAdsProvider;

enum class VideoOutcome { Success, Cancel, Fail };

// Fires the adapter's event for a rewarded-video request's outcome and logs it; a cancel also
// counts in "velmora_canceled_video" when `countCancel` is set.
void SendVideoOutcome(IAdsProvider& provider, VideoOutcome outcome, std::string_view network,
                      const std::string& unit, const std::string& placement, bool realVideo,
                      bool countCancel);

class VideoOutcomes {
public:
    uint64_t Begin() {
        open_.insert(++latest_);
        return latest_;
    }
    uint64_t latest() const { return latest_; }
    bool IsOpen(uint64_t request) const { return open_.count(request) > 0; }
    bool Close(uint64_t request) { return open_.erase(request) > 0; }
    // The display of `request`; true the first time.
    bool Display(uint64_t request) {
        if (displayed_ == request || !IsOpen(request)) return false;
        displayed_ = request;
        return true;
    }
    bool Displayed(uint64_t request) const { return displayed_ == request; }
    void Reward() {
        if (IsOpen(latest_)) rewarded_ = latest_;
    }
    bool Rewarded(uint64_t request) const { return rewarded_ == request; }

private:
    uint64_t latest_ = 0;
    uint64_t displayed_ = 0;
    uint64_t rewarded_ = 0;
    std::set<uint64_t> open_;
};

}  // namespace Tessaro::HyperCasual
