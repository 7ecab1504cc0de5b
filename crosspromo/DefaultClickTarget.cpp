/*
 * Handles a click that no target of higher priority took, by opening the advert's click address;
 * false hands the click back to the service's walk as unhandled.
 */
#include "crosspromo/DefaultClickTarget.h"

#include "crosspromo/ClickUrl.h"
#include "engine/core/EventLog.h"
#include "engine/io/Application.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

Tasks::Task<bool> DefaultClickTarget::ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) {
    const std::string& url = adInfo.clickTrackingUrl;
    if (url.empty()) return Tasks::Task<bool>::FromResult(false);
    auto parts = ClickUrl::Parse(url);
    // Comparing with lower-case names is enough because Parse lowers the scheme: "HTTPS" passes,
    // "file" does not.
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
        Log::Warning("[CP] The click address '" + url.substr(0, 200) +
                     "' is not an http or https address; it is not opened.");
        return Tasks::Task<bool>::FromResult(false);
    }
    // True reports that the address was handed over, not that a page loaded.
    Engine::Application::OpenURL(url);
    Engine::EventLog::Write("cp_click_opened", {{"unit", ToString(adUnit)}, {"via", "default"}});
    return Tasks::Task<bool>::FromResult(true);
}

}  // namespace Talvane::CrossPromo
