#pragma once
// The desktop's stand-in for the cross-promotion web views: it shows the downloaded host page's
// creative in the game window, in the game's style. A banner is a strip at the bottom edge; an
// interstitial covers the screen and gets its close button after a countdown; a rewarded
// advert covers the screen with the time left to its reward (closing earlier forgoes it).
// The video plays muted and looping in each.
//
// It reports what a platform web view reports: banners and interstitials by messages to the
// named receivers ("core_CrossPromo_banners", "core_CrossPromo_Interstitials"), rewarded
// adverts through the listener they were shown with, called from a thread of the platform's
// own. A host page that cannot be read or a video that cannot be played is reported as not
// shown. Without a window the same objects exist and tests or scripts may press them.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "platform/HostPage.h"
#include "platform/NativeObject.h"

namespace Engine {
class Button;
class GameObject;
class Image;
class Text;
class Texture;
class VideoPlayer;
}  // namespace Engine

namespace Platform {

namespace Ads {
class SdkCallbackThread;
}

class WebViewAdOverlay final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "CrossPromoWebViews";
    static constexpr const char* kBannerReceiver = "core_CrossPromo_banners";
    static constexpr const char* kInterstitialReceiver = "core_CrossPromo_Interstitials";
    // Seconds of real time before an interstitial can be closed, and a rewarded advert's
    // shortest wait for its reward (longer when its video is longer).
    static constexpr float kCloseDelay = 3.0f;
    static constexpr float kRewardDelay = 5.0f;

    enum class Kind { Interstitial, Rewarded };

    // The overlay; made on first use when `create` is set (main thread).
    static WebViewAdOverlay* Get(bool create = true);
    ~WebViewAdOverlay() override;

    // What the web view classes ask for (main thread).
    void ShowFullscreen(Kind kind, const std::string& id, const std::string& hostPath,
                        const std::string& displayContent, NativeObjectPtr listener);
    void ShowBanner(const std::string& id, const std::string& hostPath,
                    const std::string& displayContent);
    void HideBanner();
    void UnloadBanner();

    void Update() override;

    // The parts, for tests and scripts that act as the user.
    Engine::GameObject* fullscreen() const;
    Engine::GameObject* bannerStrip() const;
    Engine::Button* closeButton() const;
    Engine::Button* callToActionButton() const;
    Engine::Button* bannerButton() const;
    Engine::Text* statusText() const;
    // The advert on screen ("" when none).
    const std::string& fullscreenId() const { return fullscreenId_; }
    const std::string& bannerId() const { return bannerId_; }
    // Waits until every rewarded report sent so far reached its listener. Not from that thread.
    void WaitForListenerCalls();

private:
    struct Creative {
        HostPage page;
        std::string videoPath;
    };
    void Build();
    // The page and video of an advert, or why they cannot be shown.
    static std::optional<Creative> Load(const std::string& hostPath,
                                        const std::string& displayContent, std::string* why);
    bool PlayInto(Engine::VideoPlayer* player, const std::string& path, std::string* why);
    void ReportFullscreen(const char* interstitialMethod, const char* rewardedEvent,
                          const std::string& data);
    void CloseFullscreen();
    void ClickFullscreen();
    void EndFullscreen();
    void Paint(const Creative& creative, bool banner);

    Engine::Ref<Engine::GameObject> fullscreen_;
    Engine::Ref<Engine::Image> backdrop_;
    Engine::Ref<Engine::Image> video_;
    Engine::Ref<Engine::Text> heading_;
    Engine::Ref<Engine::Text> text_;
    Engine::Ref<Engine::Text> status_;
    Engine::Ref<Engine::Button> callToAction_;
    Engine::Ref<Engine::Text> callToActionLabel_;
    Engine::Ref<Engine::Button> close_;
    Engine::Ref<Engine::Text> closeLabel_;
    Engine::Ref<Engine::VideoPlayer> fullscreenPlayer_;

    Engine::Ref<Engine::GameObject> banner_;
    Engine::Ref<Engine::Button> bannerButton_;
    Engine::Ref<Engine::Image> bannerVideo_;
    Engine::Ref<Engine::Text> bannerText_;
    Engine::Ref<Engine::VideoPlayer> bannerPlayer_;

    std::shared_ptr<Engine::Texture> fullscreenTexture_;
    std::shared_ptr<Engine::Texture> bannerTexture_;

    Kind kind_ = Kind::Interstitial;
    std::string fullscreenId_;
    NativeObjectPtr listener_;
    double shownAt_ = 0.0;
    float waitSeconds_ = 0.0f;
    bool rewardEarned_ = false;

    std::string bannerId_;
    bool bannerVisible_ = false;

    std::unique_ptr<Ads::SdkCallbackThread> platformThread_;
};

}  // namespace Platform
