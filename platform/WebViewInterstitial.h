#pragma once
// "com.tessaro.crosspromotion.WebViewInterstitial" on the desktop: ShowInterstitial(id, host
// page path, display content), drawn by WebViewAdOverlay. Main thread.

#include <string>

namespace Platform {

class WebViewInterstitial {
public:
    static constexpr const char* kClassName = "com.tessaro.crosspromotion.WebViewInterstitial";
    static void ShowInterstitial(const std::string& id, const std::string& hostPath,
                                 const std::string& displayContent);
};

}  // namespace Platform
