#pragma once
// The attribution adapter as the facade's start-up needs it: created once the analytics
// consent is answered, it reports when conversion data has arrived, failed or timed out
// (after at most 10 seconds); advert start waits for that.
//
// This desktop has no attribution SDK yet: Initialize reports the conversion data as failed
// at the end of the frame, which releases the adverts as a failure does on a device.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace Tessaro::HyperCasual {

class AppsFlyerProvider final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "AppsFlyerProvider";
    static constexpr float kConversionDataTimeoutSeconds = 10.0f;

    bool hasGdprConsent = false;
    Engine::Event<> ReceivedConversionData;
    bool HasConversionData() const { return hasConversionData_; }

    void Initialize(const std::string& appId, const std::string& devKey);
    void SetConsent(bool hasConsent) { hasGdprConsent = hasConsent; }
    void ChangeConsent(bool changeConsent) { hasGdprConsent = changeConsent; }

    const std::string& appId() const { return appId_; }
    const std::string& devKey() const { return devKey_; }

private:
    void ConversionDataDone(const char* how);
    bool hasConversionData_ = false;
    std::string appId_, devKey_;
};

}  // namespace Tessaro::HyperCasual
