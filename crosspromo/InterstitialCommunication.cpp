/*
 * Registers one handler per report name at construction; each logs the identifier and passes it to
 * the controller. Shown and failed reports both end in OnAdExecuted, told apart by true or false.
 */
#include "crosspromo/InterstitialCommunication.h"

#include "crosspromo/InterstitialController.h"
#include "foundation/logger/Log.h"

namespace Talvane::CrossPromo {

InterstitialCommunication::InterstitialCommunication() {
    // controller_ is read when a message arrives, not here, so SetController may follow later;
    // with a null controller the report is only logged.
    auto on = [this](const char* method, void (*act)(InterstitialController&, const std::string&)) {
        RegisterMessage(method, [this, method, act](const std::string& id) {
            Log::Info(std::string("[CP] Managed - ") + method + " `" + id + "`");
            if (controller_) act(*controller_, id);
        });
    };
    on("OnAdShown",
       [](InterstitialController& c, const std::string& id) { c.OnAdExecuted(id, true); });
    on("OnAdFailedToShow",
       [](InterstitialController& c, const std::string& id) { c.OnAdExecuted(id, false); });
    on("OnAdClicked", [](InterstitialController& c, const std::string& id) { c.OnAdClicked(id); });
    on("OnAdHidden", [](InterstitialController& c, const std::string& id) { c.OnAdHidden(id); });
}

}  // namespace Talvane::CrossPromo
