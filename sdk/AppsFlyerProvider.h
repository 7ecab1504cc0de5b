#pragma once
// The attribution adapter. The facade creates it on the object "AppsFlyerProvider" once the
// analytics consent is answered; it starts the attribution SDK, which delivers its callbacks
// to that object by name. Conversion data record the installation's media source as the user
// property "ad_network" and in "VELMORA_ad_source", and the campaign as "campaign"; whether
// the data arrive, fail or do not come within 10 seconds, ReceivedConversionData fires (the
// facade starts the adverts on it). It also hands the push token to the SDK for uninstall
// measurement and passes on receipt validations.
//
// Main thread.

#include <map>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace Tessaro::HyperCasual {

class AppsFlyerProvider final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "AppsFlyerProvider";
    static constexpr const char* kAdSourceKey = "VELMORA_ad_source";
    static constexpr float kConversionDataTimeoutSeconds = 10.0f;

    // The analytics consent answer; not passed to the SDK.
    bool hasGdprConsent = false;
    static inline Engine::Event<> PurchaseValidateSuccess;
    static inline Engine::Event<> PurchaseValidateFail;
    Engine::Event<> ReceivedConversionData;
    bool HasConversionData() const { return hasConversionData_; }

    void Initialize(const std::string& appId, const std::string& devKey);
    void SetConsent(bool hasConsent) { hasGdprConsent = hasConsent; }
    void ChangeConsent(bool changeConsent) { hasGdprConsent = changeConsent; }
    void AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                               const std::map<std::string, std::string>& parameters);
    void SetUninstallToken(const std::string& token);

    // The SDK's callbacks (engine messages to this object).
    void onConversionDataSuccess(const std::string& conversionData);
    void onConversionDataFail(const std::string& error);
    void onAppOpenAttribution(const std::string& attributionData);
    void onAppOpenAttributionFailure(const std::string& error);
    void onInviteLinkGenerated(const std::string& link);
    void onInviteLinkGeneratedFailure(const std::string& error);
    void onOpenStoreLinkGenerated(const std::string& link);
    void didFinishValidateReceipt(const std::string& result);
    void didFinishValidateReceiptWithError(const std::string& error);

    const std::string& appId() const { return appId_; }

    void Awake() override;

private:
    bool hasConversionData_ = false;
    std::string appId_;
    Engine::ScopedConnection tokenReceived_;
};

}  // namespace Tessaro::HyperCasual
