#pragma once
// What the banner, the interstitial and the rewarded advert share: they are shown by the
// platform's web views, which load the downloaded host page with the video in it and report
// back by the advert's identifier. The first "shown" report is the advert's impression.

#include <functional>
#include <memory>
#include <string>

#include "crosspromo/AdUnit.h"
#include "crosspromo/DisplayedAdInfo.h"
#include "crosspromo/IAd.h"
#include "foundation/tasks/Task.h"

namespace Talvane::CrossPromo {

class CrossPromoService;

class WebViewAd : public IAd, public std::enable_shared_from_this<WebViewAd> {
public:
    static constexpr const char* DisposedMessage =
        "This ad is disposed and should no longer be used. Request new ad through the service.";

    const std::string& identifier() const { return identifier_; }
    bool isDestroyed() const { return isDestroyed_; }
    bool impressionTracked() const { return impressionTracked_; }
    const std::string& localHostAssetUrl() const { return localHostAssetUrl_; }
    const std::string& localContentAssetUrl() const { return localContentAssetUrl_; }
    const DisplayedAdInfo& currentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo_; }
    AdUnit unit() const { return unit_; }
    // The JSON object the host page finds its video in.
    std::string DisplayContent() const;

    // Hands the click to the service without blocking; Clicked follows once it was handled.
    void Click() override;
    // Reports the impression, once.
    void Impress() override;
    // The platform's report of a showing: shown (the first one is the impression) or not.
    void OnAdExecuted(bool success);

    // Called once the advert needs its controller no more (its showing ended, or it was
    // destroyed without being shown), so that the controller can forget it.
    using Release = std::function<void(const std::string& identifier)>;
    void SetRelease(Release release) { release_ = std::move(release); }

protected:
    WebViewAd(AdUnit unit, std::weak_ptr<CrossPromoService> service, std::string identifier,
              std::string localHostAssetUrl, std::string localContentAssetUrl,
              DisplayedAdInfo info);

    // False (and the misuse reported) once destroyed.
    bool IsUsable() const;
    void MarkDestroyed() { isDestroyed_ = true; }
    // Asks the web view class to show the advert; ShowFailed when the platform refuses. The
    // label names the unit in the log line ("banner", "interstitial", "rewarded").
    void ShowOnPlatform(const char* className, const char* method, const char* label,
                        const std::function<bool(const std::string& content)>& call);
    void ReleaseFromController();
    void Record(const char* what) const;

    // A showing was asked for and has not ended: a second Show is refused.
    bool showing_ = false;
    // The platform was asked to show it at least once (it holds a web view for it).
    bool everShown_ = false;

private:
    Tasks::Task<void> ClickAsync();

    const AdUnit unit_;
    const std::weak_ptr<CrossPromoService> service_;
    const std::string identifier_;
    const std::string localHostAssetUrl_;
    const std::string localContentAssetUrl_;
    const DisplayedAdInfo currentlyDisplayedAdInfo_;
    bool isDestroyed_ = false;
    bool impressionTracked_ = false;
    Release release_;
};

}  // namespace Talvane::CrossPromo
