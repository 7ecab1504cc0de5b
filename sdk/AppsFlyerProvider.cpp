/*
 * Starts the attribution SDK and turns its text callbacks into user properties, stored settings,
 * event-log records and events. Awake registers the callbacks by name, and Initialize then starts
 * the SDK, a timeout and the hand-over of the push token. Success, failure and timeout all end by
 * setting hasConversionData_ and firing ReceivedConversionData, so code waiting on that event is
 * not held up by a silent SDK.
 */
#include "sdk/AppsFlyerProvider.h"

#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"
#include "foundation/core/Core.h"
#include "platform/AttributionSdk.h"
#include "sdk/ConversionReporter.h"
#include "sdk/Delayed.h"
#include "sdk/FirebaseBinding.h"
#include "sdk/IFirebaseMessagingService.h"
#include "sdk/JsonText.h"
#include "sdk/Log.h"

namespace Tessaro::HyperCasual {
using nlohmann::json;
using Utils::Log;

namespace {

// The SDK's callback text as a dictionary; anything but a JSON object gives an empty one.
json Dictionary(const std::string& text) {
    // Returning an object in every case lets callers use find() without checking the type first.
    if (auto doc = JsonText::Object(text)) return *doc;
    Log::Warning("AppsFlyerProvider :: the SDK's data is not a JSON object: ignored");
    return json::object();
}

}  // namespace

BILLOW_COMPONENT(AppsFlyerProvider);

// The registered names are the ones the SDK sends its callbacks under, so renaming a method must
// leave its string unchanged. They have to be registered before Initialize gives the SDK this
// object's name, or early callbacks would find no receiver.
void AppsFlyerProvider::Awake() {
    RegisterMessage("onConversionDataSuccess",
                    [this](const std::string& a) { onConversionDataSuccess(a); });
    RegisterMessage("onConversionDataFail",
                    [this](const std::string& a) { onConversionDataFail(a); });
    RegisterMessage("onAppOpenAttribution",
                    [this](const std::string& a) { onAppOpenAttribution(a); });
    RegisterMessage("onAppOpenAttributionFailure",
                    [this](const std::string& a) { onAppOpenAttributionFailure(a); });
    RegisterMessage("onInviteLinkGenerated",
                    [this](const std::string& a) { onInviteLinkGenerated(a); });
    RegisterMessage("onInviteLinkGeneratedFailure",
                    [this](const std::string& a) { onInviteLinkGeneratedFailure(a); });
    RegisterMessage("onOpenStoreLinkGenerated",
                    [this](const std::string& a) { onOpenStoreLinkGenerated(a); });
    RegisterMessage("didFinishValidateReceipt",
                    [this](const std::string& a) { didFinishValidateReceipt(a); });
    RegisterMessage("didFinishValidateReceiptWithError",
                    [this](const std::string& a) { didFinishValidateReceiptWithError(a); });
}

void AppsFlyerProvider::Initialize(const std::string& appId, const std::string& devKey) {
    appId_ = appId;
    Log::Info("START APPS FLYER INITIALIZE ");
    // The application id is not used on this platform; the key is a secret and not logged.
    Platform::AttributionSdk::Init(devKey, kObjectName);
    // Set between Init and Start so that the SDK already has the id when it starts; an empty id is
    // not passed on.
    if (std::string id = FirebaseBinding::GetAppInstanceId(); !id.empty())
        Platform::AttributionSdk::SetCustomerUserId(id);
    Platform::AttributionSdk::Start();
    // Real time keeps the limit running while the game's time scale is 0. The flag is tested when
    // the wait ends, so an answer of either kind within the limit turns the timeout into a no-op.
    StartCoroutine(Delayed::Realtime(kConversionDataTimeoutSeconds, [this] {
        if (!hasConversionData_) onConversionDataFail("timeout");
    }));
    if (auto* messaging = ::Core::GetService<IFirebaseMessagingService>()) {
        // TokenReceived fires only when a token is delivered, so one that came before this call
        // has to be read from PushToken(); otherwise the subscription waits for it.
        if (auto token = messaging->PushToken())
            SetUninstallToken(*token);
        else
            tokenReceived_ = messaging->TokenReceived().Add(
                [this](const std::string& token) { SetUninstallToken(token); });
    }
    Log::Info("END APPS FLYER INITIALIZE ");
}

void AppsFlyerProvider::AttributeAndOpenStore(
    const std::string& appId, const std::string& campaign,
    const std::map<std::string, std::string>& parameters) {
    Platform::AttributionSdk::AttributeAndOpenStore(appId, campaign, parameters);
}

void AppsFlyerProvider::SetUninstallToken(const std::string& token) {
    Platform::AttributionSdk::UpdateServerUninstallToken(token);
}

// Text that is not an object is treated as empty data: no property is set, but the record is still
// written and the event still fires. There is no guard against repeats, so data arriving after a
// timeout replace "unknown" and fire ReceivedConversionData a second time; handlers must cope with
// that.
void AppsFlyerProvider::onConversionDataSuccess(const std::string& conversionData) {
    json data = Dictionary(conversionData);
    json record = {{"result", "success"}};
    if (auto status = data.find("af_status"); status != data.end()) {
        auto source = data.find("media_source");
        // The comparison is case-sensitive. "Non-organic" with media_source "net_a" gives "net_a";
        // "Organic", or "Non-organic" without a media_source, gives "organic". Without af_status
        // the ad source is left as it was.
        std::string adSource = JsonText::TextOf(*status) == "Non-organic" && source != data.end()
                                   ? JsonText::TextOf(*source)
                                   : std::string("organic");
        FirebaseBinding::SetProperty("ad_network", adSource);
        Engine::Settings::SetString(kAdSourceKey, adSource);
        record["ad_network"] = adSource;
    }
    if (auto campaign = data.find("campaign"); campaign != data.end()) {
        FirebaseBinding::SetProperty("campaign", JsonText::TextOf(*campaign));
        record["campaign"] = JsonText::TextOf(*campaign);
    }
    // Set before the event so that handlers see HasConversionData() as true.
    hasConversionData_ = true;
    Engine::EventLog::Write("attribution_conversion_data", record);
    ReceivedConversionData.Invoke();
}

// Also reached from the timeout in Initialize. The flag therefore means that the question is
// settled, not that data exist. The stored kAdSourceKey is not touched, so a source saved by an
// earlier run survives a failure.
void AppsFlyerProvider::onConversionDataFail(const std::string& error) {
    FirebaseBinding::SetProperty("ad_network", "unknown");
    hasConversionData_ = true;
    Engine::EventLog::Write("attribution_conversion_data",
                            {{"result", "failure"}, {"error", error}});
    ReceivedConversionData.Invoke();
}

void AppsFlyerProvider::onAppOpenAttribution(const std::string& attributionData) {
    Log::Info("onAppOpenAttribution: " + attributionData);
    Engine::EventLog::Write("attribution_app_open", {{"data", attributionData}});
}

void AppsFlyerProvider::onAppOpenAttributionFailure(const std::string& error) {
    Log::Info("onAppOpenAttributionFailure: " + error);
}

void AppsFlyerProvider::onInviteLinkGenerated(const std::string& link) {
    Log::Info("onInviteLinkGenerated: " + link);
}

void AppsFlyerProvider::onInviteLinkGeneratedFailure(const std::string& error) {
    Log::Info("onInviteLinkGeneratedFailure: " + error);
}

void AppsFlyerProvider::onOpenStoreLinkGenerated(const std::string& link) {
    Log::Info("onOpenStoreLinkGenerated: " + link);
}

void AppsFlyerProvider::didFinishValidateReceipt(const std::string& result) {
    Log::Info("didFinishValidateReceipt: " + result);
    // The purchase is recorded before the event, so handlers already see the reporter's updated
    // state. The reporter may not exist, hence the null test.
    if (auto* reporter = ConversionReporter::Instance()) reporter->IapPurchased();
    PurchaseValidateSuccess.Invoke();
}

void AppsFlyerProvider::didFinishValidateReceiptWithError(const std::string& error) {
    Log::Info("didFinishValidateReceiptWithError: " + error);
    PurchaseValidateFail.Invoke();
}

}  // namespace Tessaro::HyperCasual
