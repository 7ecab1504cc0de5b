/*
 * Routes the platform's banner messages, each carrying an identifier, to the matching
 * BannerController method. A shown and a failed report share one method and differ in the flag.
 */
#include "crosspromo/BannerCommunication.h"

#include "crosspromo/BannerController.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

BannerCommunication::BannerCommunication() {
    auto on = [this](const char* method, void (*act)(BannerController&, const std::string&)) {
        // The controller is looked up when a message arrives, not at registration, so it can be
        // set later or cleared. Without one, the message is just logged.
        RegisterMessage(method, [this, method, act](const std::string& id) {
            Log::Info(std::string("[CP] Managed - ") + method + " `" + id + "`");
            if (controller_) act(*controller_, id);
        });
    };
    on("OnBannerShown",
       [](BannerController& c, const std::string& id) { c.OnBannerExecuted(id, true); });
    on("OnBannerFailedToShow",
       [](BannerController& c, const std::string& id) { c.OnBannerExecuted(id, false); });
    on("OnBannerClicked",
       [](BannerController& c, const std::string& id) { c.OnBannerClicked(id); });
    on("OnBannerOverriden",
       [](BannerController& c, const std::string& id) { c.OnBannerOverriden(id); });
    on("OnBannerUnloaded",
       [](BannerController& c, const std::string& id) { c.OnBannerUnloaded(id); });
}

}  // namespace Talvane::CrossPromo
