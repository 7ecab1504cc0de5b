#include "sdk/AppsFlyerProvider.h"

#include "engine/core/EventLog.h"
#include "engine/core/TypeRegistry.h"
#include "sdk/Delayed.h"
#include "sdk/Log.h"

namespace Tessaro::HyperCasual {

BILLOW_COMPONENT(AppsFlyerProvider);

void AppsFlyerProvider::Initialize(const std::string& appId, const std::string& devKey) {
    appId_ = appId;
    devKey_ = devKey;
    Utils::Log::Info("AppsFlyerProvider :: Initialize :: " + appId);
    StartCoroutine(Delayed::Realtime(kConversionDataTimeoutSeconds,
                                     [this] { ConversionDataDone("timeout"); }));
    StartCoroutine(Delayed::EndOfFrame([this] { ConversionDataDone("no attribution SDK"); }));
}

void AppsFlyerProvider::ConversionDataDone(const char* how) {
    if (hasConversionData_) return;
    hasConversionData_ = true;
    Utils::Log::Info(std::string("AppsFlyerProvider :: ConversionData :: ") + how);
    Engine::EventLog::Write("attribution_conversion_data", {{"result", how}});
    ReceivedConversionData.Invoke();
}

}  // namespace Tessaro::HyperCasual
