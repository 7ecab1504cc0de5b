#pragma once
// The event listener handed to the rewarded web view: the platform calls
// OnAdEventReceived(adId, eventId, data) on a thread of its own. Each event is handed to the
// main thread before anything acts on it (the controller's map, impressions, the game's
// handlers all live there).

#include <memory>

#include "platform/NativeProxy.h"

namespace Talvane::CrossPromo {

class RewardedAndroidListner {
public:
    static constexpr const char* InterfaceName = "com.tessaro.crosspromotion.WebViewAdEventListner";
    static std::shared_ptr<Platform::NativeProxy> Create();
};

}  // namespace Talvane::CrossPromo
