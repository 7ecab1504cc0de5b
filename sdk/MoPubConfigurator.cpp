/*
 * Builds the mediation SDK's start configuration from the named parameters that VELMORA supplies.
 * GetConfiguration sets the advert unit and log level and takes its network list from
 * GetMediatedNetworks, which offers each known adapter to AddProividerIfPossible. No state is
 * kept, so each call reads the parameters afresh.
 */
#include "sdk/MoPubConfigurator.h"

#include "sdk/Log.h"
#include "sdk/VELMORA.h"

namespace Tessaro::HyperCasual {

using Platform::Ads::MediationSdk;

MoPubConfigurator::SdkConfiguration MoPubConfigurator::GetConfiguration(
    const std::string& moPubId) {
    SdkConfiguration c;
    c.adUnitId = moPubId;
    std::string level = VELMORA::GetParameter("MP_LOG_LEVEL");
    // The comparison is exact, so "info" in lower case or an empty parameter gives None.
    c.logLevel = level == "Info"    ? MediationSdk::LogLevel::Info
                 : level == "Debug" ? MediationSdk::LogLevel::Debug
                                    : MediationSdk::LogLevel::None;
    c.mediatedNetworks = GetMediatedNetworks();
    return c;
}

std::vector<MoPubConfigurator::MediatedNetwork> MoPubConfigurator::GetMediatedNetworks() {
    // In each pair below the first name is the setting the adapter receives, the second the
    // parameter it is read from.
    std::vector<MediatedNetwork> out;
    AddProividerIfPossible(out, "com.mopub.mobileads.FyberAdapterConfiguration",
                           {{"KEY_FYBER_APP_ID", "Fyber_AppId"}});
    AddProividerIfPossible(out, "com.mopub.mobileads.AdColonyAdapterConfiguration",
                           {{"appId", "AdColony_appId"}, {"allZoneIds", "adColony_allZoneIds"}});
    // Logged whether or not the AppLovin credentials are present; a network that was really added
    // gets its own line.
    Utils::Log::Info("MoPubConfiguration :: AddAppLovinIfPossible");
    AddProividerIfPossible(out, "com.mopub.mobileads.AppLovinAdapterConfiguration",
                           {{"sdk_key", "AppLovin_id"}});
    AddProividerIfPossible(out, "com.mopub.mobileads.ChartboostAdapterConfiguration",
                           {{"appId", "ChartBoost_id"}, {"appSignature", "ChartBoost_signature"}});
    AddProividerIfPossible(out, "com.mopub.mobileads.PangleAdapterConfiguration",
                           {{"app_id", "Pangle_id"}});
    AddProividerIfPossible(out, "com.mopub.mobileads.TapjoyAdapterConfiguration",
                           {{"sdkKey", "Tapjoy_sdk_key"}});
    AddProividerIfPossible(out, "com.mopub.mobileads.VungleAdapterConfiguration",
                           {{"appId", "Vungle_id"}});
    AddProividerIfPossible(out, "com.mopub.mobileads.IronSourceAdapterConfiguration",
                           {{"applicationKey", "IronSource_moPub_id"}});
    return out;
}

void MoPubConfigurator::AddProividerIfPossible(
    std::vector<MediatedNetwork>& mediatedNetworks, const std::string& configurationClass,
    const std::vector<std::pair<std::string, std::string>>& keys) {
    // Filled locally and appended only after the last key, so a partly configured network never
    // enters the list. With an AdColony_appId but no adColony_allZoneIds, the return below drops
    // the whole entry.
    MediatedNetwork network;
    network.adapterConfigurationClassName = configurationClass;
    for (const auto& [setting, parameter] : keys) {
        std::string value = VELMORA::GetParameter(parameter);
        if (value.empty()) return;
        network.mediationSettings[setting] = value;
    }
    mediatedNetworks.push_back(std::move(network));
    // Logs the parameter, because network has just been moved from.
    Utils::Log::Info("MoPubConfiguration :: AddProividerIfPossible :: " + configurationClass);
}

}  // namespace Tessaro::HyperCasual
