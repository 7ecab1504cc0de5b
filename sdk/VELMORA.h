#pragma once
// The facade of the publisher's services. It starts lazily (StartVELMORA, or the first read
// of Instance) on a persistent object named "VELMORA", reads the shipped configuration file
// (the property list "Android/AndroidConfiguration"), and starts each outside service only
// when the user's consent answers allow it: attribution and remote configuration once the
// analytics answer is in, the advert network adapter once attribution has reported (and, when
// the file asks, the remote configuration has been fetched or has failed).
//
// Everything runs on the main thread and nothing blocks: waits are events and delayed
// routines. The adapters hand their SDK callbacks to the main thread before they act, so the
// facade's events below always fire on the main thread.
//
//     VELMORA::StartVELMORA();
//     Engine::ScopedConnection c = VELMORA::VideoSuccessEvent.Add([] { PayReward(); });
//     if (VELMORA::IsRewardedReady("General")) VELMORA::ShowRewarded("Shop");
//
// [SECTION] start-up and parameters; [SECTION] advert operations; [SECTION] analytics and
// crash-reporting forwards; [SECTION] events

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Routine.h"
#include "foundation/tasks/Task.h"
#include "privacy/ConsentType.h"
#include "sdk/FirebaseBinding.h"
#include "sdk/PropertyList.h"

namespace Talvane::Privacy {
class IConsentService;
}

namespace Tessaro::HyperCasual {

class AnalyticsTracker;
class AppsFlyerProvider;
class ConversionReporter;
class DeviceRegionMechanism;
class HuaweiAdsService;
class IAdsProvider;
class IBannerMechanism;
class IFirebaseCrashlyticsService;
class IFirebaseInAppMessagingService;
class IFirebaseMessagingService;
class IInterstitialMechanism;
class WhitelistMechanism;

class VELMORA final : public Engine::Behaviour {
public:
    static constexpr const char* kObjectName = "VELMORA";
    static constexpr const char* kConfigurationResource = "Android/AndroidConfiguration";
    // Longest wait for the remote configuration before adverts start anyway.
    static constexpr float kRemoteConfigWaitSeconds = 10.0f;

    // [SECTION] start-up and parameters

    // None after the facade was destroyed; otherwise starts it if needed.
    static VELMORA* Instance();
    static bool InitializationComplete() { return initializationComplete; }
    // Does nothing when started already, after destruction, or while the game is not running.
    static void StartVELMORA();

    // The configuration file's value in text form; empty when absent.
    static std::string GetLocalParameter(std::string_view key);
    // The remote configuration's value; empty when there is none.
    static std::string GetRemoteParameter(std::string_view key);
    // The remote value unless it is empty, else the file's.
    static std::string GetParameter(std::string_view key);

    static std::string GetDeviceRegion();
    static void SetReviewMode(bool reviewMode);
    // Asks for the privacy-policy and analytics consents; completes when answered.
    static Talvane::Tasks::Task<void> ShowConsent();
    static void ShowWifiSettings();
    static void RegisterNotification() {}
    static void InitGameCenter() {}

    // Services of the framework's registry, asked for on every read.
    static Talvane::Privacy::IConsentService* ConsentService();
    static IFirebaseMessagingService* FirebaseMessaging();
    static IFirebaseInAppMessagingService* FirebaseInAppMessaging();
    static IFirebaseCrashlyticsService* FirebaseCrashlytics();

    // [SECTION] advert operations

    static bool IsInterstitialReady(const std::string& placement);
    static void ShowInterstitial(const std::string& placement);
    static bool IsRewardedReady(const std::string& placement);
    static void ShowRewarded(const std::string& placement);
    static bool IsRewardedShowed();
    static void ShowBanner();
    static void HideBanner();
    static void StartCachingInterstitial();
    static void DisableAds(bool pernament);
    static std::string GetAppId();
    static void TrackNoRewardedVideo(const std::string& placement);

    bool ShouldWaitBeforeIS(float& waitTime) const;
    std::vector<std::string> GetAdIds(std::string_view providerTag) const;

    // [SECTION] analytics and crash-reporting forwards

    static void SendEvent(std::string_view name);
    static void SendEvent(std::string_view name, const AnalyticsParameters& parameters);
    static void SetProperty(std::string_view propertyName, std::string_view propertyValue);
    // The crash-reporting service is looked up at every call; without one they do nothing.
    static void CrashlyticsSetCustomKey(const std::string& key, const std::string& value);
    static void CrashlyticsSetCustomKey(const std::string& key, int value);
    static void CrashlyticsSetCustomKey(const std::string& key, float value);
    static void CrashlyticsSetCustomKey(const std::string& key, bool value);
    static void CrashlyticsSetCustomKey(const std::string& key, const char* value) {
        CrashlyticsSetCustomKey(key, std::string(value ? value : ""));
    }
    static void CrashlyticsLogMessage(const std::string& message);
    static void CrashlyticsSetUserId(const std::string& identifier);
    static void CrashlyticsLogException(const std::exception& ex);
    static void SetCrashlyticsCollectionEnabled(bool enabled);

    // [SECTION] events (main thread)

    static inline Engine::Event<> VideoSuccessEvent;
    static inline Engine::Event<> VideoFailEvent;
    static inline Engine::Event<> VideoCancelEvent;
    static inline Engine::Event<> VideoDisplayEvent;
    static inline Engine::Event<> VideoClickEvent;
    static inline Engine::Event<> InterstitialCloseEvent;
    static inline Engine::Event<> InterstitialDisplayEvent;
    static inline Engine::Event<> InterstitialClickEvent;
    static inline Engine::Event<> InterstitialFailEvent;
    static inline Engine::Event<> InitializationStartEvent;
    static inline Engine::Event<> BannerDisplayEvent;
    static inline Engine::Event<> BackFromBackgroundEvent;
    // Game-service login is not used on this platform: these never fire.
    static inline Engine::Event<> LoginInGCSuccessfullEvent;
    static inline Engine::Event<> LoginInGCFailEvent;
    static inline Engine::Event<> LoggedOutGC;
    static inline Engine::Event<> FbInitComplete;

    // Instance state.
    bool isPaused = false;
    std::optional<PropertyList::Dictionary> configuration;
    bool isFirstSession = false;
    bool noAds = false;
    bool adsInitialized = false;
    bool fiamConsent = false;
    bool fConsent = false;
    bool isFbCcpaSet = false;
    bool reviewPopupShowed = false;
    bool isFbInitStarted = false;

    IAdsProvider* AdsProvider() const { return adsProvider; }
    IInterstitialMechanism* GetInterstitialMechanism() const;
    IBannerMechanism* GetBannerMechanism() const;
    AppsFlyerProvider* GetAppsFlyer() const;
    AnalyticsTracker* GetAnalyticsTracker() const { return analyticsTracker.get(); }

    // The consent gating; runs at start-up, on every consent change and when the social SDK
    // has initialised. Each step reads the statuses afresh.
    void CheckAndInitProviders();

    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    // Tests: forgets the facade and its process-wide state (the object is destroyed).
    static void ResetForTesting();

private:
    void PrepareFirebaase();
    void InitWhitelist();
    void InitDeviceRegion();
    void LoadConfiguration();
    void OnConsentStatusChanged(Talvane::Privacy::ConsentType, Talvane::Privacy::ConsentStatus);
    void SubscribeToConsent();
    void initRemoteConfig();
    void WaitForFetchConfig();
    Engine::Routine WaitBeforeInitAdsProvider();
    void InitAds();
    IAdsProvider* CreateProviderObject(const std::string& providerTag);
    void InitAppsFlyer();
    void InitBannerMechanism();
    void SetAdEvents();
    void SetCustomDataWithMediationOnAppsFlyer(std::string providerTag);
    void SetCCPA();
    Talvane::Tasks::Task<void> ShowIdfaPopupInReview();
    void OnBackFromBackgroundEvent();
    void LogProviderStart(std::string_view provider);
    std::string RequiredLocal(std::string_view key, std::string_view step) const;
    static void OnFbInitComplete();

    IAdsProvider* adsProvider = nullptr;
    std::unique_ptr<HuaweiAdsService> huaweiAds;  // the one adapter that is no component
    Engine::Ref<AppsFlyerProvider> appsFlyer;
    std::unique_ptr<AnalyticsTracker> analyticsTracker;
    std::unique_ptr<ConversionReporter> conversionReporter;
    Engine::Ref<WhitelistMechanism> whitelistMechanism;
    Engine::Ref<DeviceRegionMechanism> deviceRegionMechanism;
    Engine::Ref<Engine::Behaviour> interstitialMechanism;
    Engine::Ref<Engine::Behaviour> bannerMechanism;

    Engine::ScopedConnection consentConnection_;
    Engine::ScopedConnection registryUp_, registryDown_;
    Engine::ScopedConnection conversionData_;
    Engine::ScopedConnection fetchOk_, fetchFailed_;
    Engine::ScopedConnection remoteInitialized_, backFetch_;
    Engine::RoutineHandle fetchWaitLimit_;
    std::vector<Engine::ScopedConnection> adEvents_;

    static inline bool wasDestroyed = false;
    static inline bool initializationComplete = false;
};

}  // namespace Tessaro::HyperCasual
