/*
 * Runs an advert's life from the request to show it to the reports that come back. ShowOnPlatform
 * marks it as showing and makes the platform call; OnAdExecuted later confirms the showing, with
 * the impression, or ends it as failed. Clicks go to the service as a task of their own. The
 * service is held weakly, so it may be gone by the time it is needed.
 */
#include "crosspromo/WebViewAd.h"

#include <nlohmann/json.hpp>

#include "crosspromo/CrossPromoService.h"
#include "engine/core/EventLog.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

WebViewAd::WebViewAd(AdUnit unit, std::weak_ptr<CrossPromoService> service, std::string identifier,
                     std::string localHostAssetUrl, std::string localContentAssetUrl,
                     DisplayedAdInfo info)
    : unit_(unit),
      service_(std::move(service)),
      identifier_(std::move(identifier)),
      localHostAssetUrl_(std::move(localHostAssetUrl)),
      localContentAssetUrl_(std::move(localContentAssetUrl)),
      currentlyDisplayedAdInfo_(std::move(info)) {}

std::string WebViewAd::DisplayContent() const {
    // Gives an object with one key, such as {"$asset_path_0$":"video.mp4"}; dump escapes quotes
    // and backslashes in the path.
    return nlohmann::json{{"$asset_path_0$", localContentAssetUrl_}}.dump();
}

bool WebViewAd::IsUsable() const {
    if (!isDestroyed_) return true;
    Exceptions::Throw(InvalidOperationException(DisposedMessage));
    return false;
}

void WebViewAd::Record(const char* what) const {
    Engine::EventLog::Write(std::string("cp_ad_") + what,
                            {{"unit", ToString(unit_)},
                             {"id", identifier_},
                             {"placement", currentlyDisplayedAdInfo_.placementIdentifier},
                             {"app", currentlyDisplayedAdInfo_.promotedAppId}});
}

void WebViewAd::ShowOnPlatform(const char* className, const char* method, const char* label,
                               const std::function<bool(const std::string& content)>& call) {
    if (!IsUsable()) return;
    if (showing_) {
        // The web view would show the same advert twice, with a second impression.
        Log::WarningFormat("[CP] The {0} with id {1} is already being shown; Show ignored.", label,
                           identifier_);
        return;
    }
    const std::string content = DisplayContent();
    Log::Info("[CP] Show " + std::string(label) + " with id " + identifier_ + ".\nHost asset " +
              localHostAssetUrl_ + "\nContents:" + content);
    // Set before the call, so that a Show made from inside it is already refused.
    showing_ = true;
    everShown_ = true;
    if (!call(content)) {
        showing_ = false;
        Log::ErrorFormat("[CP] The platform could not show the {0} ({1}.{2}).", label, className,
                         method);
        Record("failed");
        ShowFailed.Invoke();
        // Comes after ShowFailed, so the handlers run before the controller is told to forget the
        // advert.
        ReleaseFromController();
    }
}

void WebViewAd::OnAdExecuted(bool success) {
    if (!success) {
        showing_ = false;
        Record("failed");
        ShowFailed.Invoke();
        ReleaseFromController();
        return;
    }
    // Only the first successful report counts as an impression; later ones still record "shown"
    // and invoke Shown.
    if (!impressionTracked_) Impress();
    Record("shown");
    Shown.Invoke();
}

void WebViewAd::Impress() {
    if (impressionTracked_) return;
    // Set before the service is looked up: if the service is gone, the impression is used up and
    // not tried again.
    impressionTracked_ = true;
    if (auto service = service_.lock())
        service->ExecuteImpression(unit_, currentlyDisplayedAdInfo_);
}

void WebViewAd::Click() {
    if (!IsUsable()) return;
    // The task is not awaited, so ClickAsync catches standard exceptions itself; nobody here would
    // see them.
    [[maybe_unused]] auto click = ClickAsync();
}

Tasks::Task<void> WebViewAd::ClickAsync() {
    // The advert stays alive until the click was handled, even if its owner lets go.
    auto self = shared_from_this();
    try {
        auto service = service_.lock();
        // Thrown so that a missing service ends in the same log line as a failed click, with
        // neither the record nor Clicked.
        if (!service) throw std::runtime_error("the cross promotion service is gone");
        co_await service->ExecuteClickAsync(unit_, currentlyDisplayedAdInfo_);
        Record("clicked");
        Clicked.Invoke();
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
}

void WebViewAd::ReleaseFromController() {
    // Emptied before it is called, so a release that leads back here does not run twice.
    if (auto release = std::exchange(release_, nullptr)) release(identifier_);
}

}  // namespace Talvane::CrossPromo
