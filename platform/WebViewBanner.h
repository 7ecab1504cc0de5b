#pragma once
// "com.tessaro.crosspromotion.WebViewBanner" on the desktop: ShowBanner(id, host page path,
// display content), HideBanner(), UnloadBanner(), drawn by WebViewAdOverlay. Main thread.

#include <string>

namespace Platform {

class WebViewBanner {
public:
    static constexpr const char* kClassName = "com.tessaro.crosspromotion.WebViewBanner";
    static void ShowBanner(const std::string& id, const std::string& hostPath,
                           const std::string& displayContent);
    static void HideBanner();
    static void UnloadBanner();
};

}  // namespace Platform
