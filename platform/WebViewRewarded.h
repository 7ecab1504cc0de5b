#pragma once
// "com.tessaro.crosspromotion.WebViewRewarded" on the desktop: ShowRewarded(id, host page path,
// display content, listener), drawn by WebViewAdOverlay; the listener (a
// "com.tessaro.crosspromotion.WebViewAdEventListner") hears OnAdEventReceived(id, event, data)
// from a thread of the platform's own. Main thread.

#include <string>

#include "platform/NativeObject.h"

namespace Platform {

class WebViewRewarded {
public:
    static constexpr const char* kClassName = "com.tessaro.crosspromotion.WebViewRewarded";
    static void ShowRewarded(const std::string& id, const std::string& hostPath,
                             const std::string& displayContent, NativeObjectPtr listener);
};

}  // namespace Platform
