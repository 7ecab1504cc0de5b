#pragma once
// The attribution SDK on a desktop. It does what the service layer relies on and reaches no
// server:
//  - the device's attribution id: made once per installation ("<milliseconds>-<19 digits>")
//    and kept in the persistent data folder in "attribution-id";
//  - Start: after conversionDelaySeconds of real time the conversion data go to the receiver
//    object named at Init ("onConversionDataSuccess" with a JSON object), or its failure
//    ("onConversionDataFail") when the device has no network. An installation is organic
//    unless the launch link or the launch extras (LaunchIntent) name a media source ("pid" or
//    "media_source", with "c" or "campaign"): then it is "Non-organic" from that source. A
//    launch link also goes to "onAppOpenAttribution" (its parameters and "link") first;
//  - a cross-promotion click with its store opening, the uninstall token, additional data and
//    the advert-revenue module are remembered (the token is never logged).
// Callbacks go through engine messages to the receiver by name, on the main thread.
// Thread-safe.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

class AttributionSdk {
public:
    static constexpr const char* kIdFileName = "attribution-id";

    static void Init(const std::string& devKey, const std::string& receiverObject);
    static void SetCustomerUserId(const std::string& id);
    static void Start();
    static std::string GetAppsFlyerId();
    // Records the click and asks the desktop to open the store page of `appId`.
    static void AttributeAndOpenStore(const std::string& appId, const std::string& campaign,
                                      const std::map<std::string, std::string>& parameters);
    static void UpdateServerUninstallToken(const std::string& token);
    static void SetAdditionalData(const std::map<std::string, std::string>& data);
    static void StartAdRevenue(const std::string& mediation);

    // The conversion data Start will deliver for the current launch (a JSON object in text).
    static std::string ConversionDataForLaunch();

    // How the stand-in answers (tests and demos).
    struct Behaviour {
        double conversionDelaySeconds = 1.0;
        bool failConversion = false;  // fail even with a network
        bool answer = true;           // false: never answer (the adapter's time-out then acts)
    };
    static void SetBehaviour(Behaviour behaviour);

    // What it was told.
    static std::map<std::string, std::string> additionalData();
    static std::vector<std::string> adRevenueSources();
    static std::optional<std::string> customerUserId();
    static std::string devKey();
    static bool started();
    static bool hasUninstallToken();
    static std::vector<std::string> storeClicks();  // "appId campaign"
    static void ResetForTesting();
};

}  // namespace Platform
