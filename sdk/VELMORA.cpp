/*
 * Starts the attribution, analytics, crash-reporting, social and advert services as consent
 * allows, and gives the game static calls in front of them. StartVELMORA builds one object with
 * its helpers; CheckAndInitProviders then runs, and runs again after each consent change, to start
 * whatever has become possible. Adverts come last: they need the attribution provider, may wait
 * for the remote configuration, and begin in InitAds once conversion data is there. Provider
 * events reach the game's static events directly or through the interstitial mechanism. After the
 * object is destroyed, wasDestroyed keeps a new one from being made.
 */
#include "sdk/VELMORA.h"

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <unordered_set>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Application.h"
#include "engine/io/Resources.h"
#include "engine/io/Settings.h"
#include "foundation/core/Core.h"
#include "platform/AttributionSdk.h"
#include "platform/NativeBridge.h"
#include "platform/NativeClass.h"
#include "platform/NativeObject.h"
#include "platform/SocialSdk.h"
#include "privacy/IConsentService.h"
#include "sdk/AdEventLog.h"
#include "sdk/AnalyticsTracker.h"
#include "sdk/AndroidUtils.h"
#include "sdk/AppsFlyerProvider.h"
#include "sdk/ConversionReporter.h"
#include "sdk/Delayed.h"
#include "sdk/DeviceRegionMechanism.h"
#include "sdk/FirebaseBinding.h"
#include "sdk/FirebaseManager.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/HuaweiAdsService.h"
#include "sdk/IAdsProvider.h"
#include "sdk/IBannerMechanism.h"
#include "sdk/IFirebaseCrashlyticsService.h"
#include "sdk/IFirebaseInAppMessagingService.h"
#include "sdk/IFirebaseMessagingService.h"
#include "sdk/IInterstitialMechanism.h"
#include "sdk/IronSourceProvider.h"
#include "sdk/Log.h"
#include "sdk/MoPubProvider.h"
#include "sdk/NetworkBannerMechanism.h"
#include "sdk/NetworkInterstitialMechanism.h"
#include "sdk/WhitelistMechanism.h"

namespace Tessaro::HyperCasual {

using Talvane::Privacy::ConsentStatus;
using Talvane::Privacy::ConsentType;
using Utils::Log;

namespace {

// The one facade object. Most static calls read it directly and do nothing while it is empty; only
// those that go through Instance() can create it.
Engine::Ref<VELMORA> gInstance;

// Without a consent service the answer is Unknown, which CheckAndInitProviders treats as "not
// asked yet", so the services that depend on an answer stay off.
ConsentStatus StatusOf(ConsentType type) {
    auto* consent = VELMORA::ConsentService();
    return consent ? consent->GetConsentStatus(type) : ConsentStatus::Unknown;
}

// The four answers as they stand at the moment of the call, for the event log entries that record
// a provider's start.
nlohmann::json ConsentRecord() {
    auto name = [](ConsentStatus s) { return Talvane::Privacy::ToString(s); };
    return {{"privacy_policy", name(StatusOf(ConsentType::PrivacyPolicy))},
            {"analytics", name(StatusOf(ConsentType::Analytics))},
            {"profiling", name(StatusOf(ConsentType::Profiling))},
            {"advertising_identifier", name(StatusOf(ConsentType::AdvertisingIdentifier))}};
}

// A component by its registered name when the game registered one that implements the
// interface, else the built-in one.
template <class Interface, class Fallback>
Engine::Behaviour* AddMechanism(Engine::GameObject* go, const char* typeName) {
    // The component must be both a Behaviour, which is how the facade stores it, and the wanted
    // interface. One that fails either test is destroyed before the fallback is added, so the
    // object never carries two mechanisms.
    if (Engine::TypeRegistry::Find(typeName)) {
        Engine::Component* c = go->AddComponent(typeName);
        if (auto* b = dynamic_cast<Engine::Behaviour*>(c); b && dynamic_cast<Interface*>(c))
            return b;
        Log::Error(std::string("VELMORA :: StartVELMORA :: '") + typeName +
                   "' is registered but is not a mechanism; the built-in one is used");
        if (c) Engine::Object::DestroyImmediate(c);
    }
    return go->AddComponent<Fallback>();
}

// Parses a decimal number the way the device's number format writes it (a comma in a locale
// that uses one).
std::optional<float> ParseLocalNumber(const std::string& text) {
    // from_chars reads only a point as the decimal sign, whatever the locale. Where the locale
    // uses a comma, "4,5" becomes "4.5" and reads as 4.5; elsewhere parsing stops at the comma and
    // the text is refused.
    std::string s = text;
    const char* point = std::localeconv()->decimal_point;
    if (point && *point == ',')
        for (char& c : s)
            if (c == ',') c = '.';
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be the number: "6s" leaves one character unread and gives nullopt, as do
    // an empty text, an out-of-range value and "inf" or "nan".
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

BILLOW_COMPONENT(VELMORA);

// [SECTION] start-up

VELMORA* VELMORA::Instance() {
    // Callers must expect null: after the object was destroyed, and also while the application is
    // not playing, since StartVELMORA then creates nothing.
    if (wasDestroyed) return nullptr;
    StartVELMORA();
    return gInstance.Get();
}

void VELMORA::StartVELMORA() {
    // Instance() calls this every time, so an existing object ends it at once.
    if (wasDestroyed || !Engine::Application::isPlaying() || gInstance) return;
    auto* go = Engine::GameObject::Create(kObjectName);
    VELMORA* self = go->AddComponent<VELMORA>();
    // Set before the helpers are built, because static calls made during the rest of the start-up,
    // such as GetLocalParameter, look the object up here, and a nested Instance() must find it
    // instead of starting a second one.
    gInstance = self;
    Engine::Object::DontDestroyOnLoad(go);
    Engine::EventLog::Write("sdk_start", {{"storefront", AndroidUtils::GetCurrentStorefront() ==
                                                                 Storefront::HuaweiAppGallery
                                                             ? "HuaweiAppGallery"
                                                             : "GooglePlayStore"}});
    self->conversionReporter = std::make_unique<ConversionReporter>();

    // The mechanism exists before any adverts provider does; InitAds hands it the provider later.
    auto* im = Engine::GameObject::Create("InterstitialMechanism", self->transform());
    self->interstitialMechanism =
        AddMechanism<IInterstitialMechanism, NetworkInterstitialMechanism>(im,
                                                                           "InterstitialMechanism");
    if (auto* m = self->GetInterstitialMechanism()) m->Initialize();

    self->PrepareFirebaase();

    // A missing setting counts as 1, so the very first run is the first session. The stored value
    // turns to 0 at once, but the member stays true until this run ends, and ShouldWaitBeforeIS
    // relies on that.
    self->isFirstSession = Engine::Settings::GetInt("VELMORA_FIRST_SESSION", 1) == 1;
    if (self->isFirstSession) Engine::Settings::SetInt("VELMORA_FIRST_SESSION", 0);
    // Written by DisableAds when the adverts are switched off for good.
    if (Engine::Settings::GetInt("VELMORA_NO_ADS", 0) == 1) self->noAds = true;

    // The order matters from here on: CheckAndInitProviders reads the configuration file's values
    // and uses the analytics tracker, so both must be in place before it runs.
    self->SubscribeToConsent();
    self->InitWhitelist();
    self->InitDeviceRegion();
    self->LoadConfiguration();
    self->analyticsTracker = std::make_unique<AnalyticsTracker>();
    self->CheckAndInitProviders();

    // The consent service follows the registry: a new one after every start, none after it
    // stops.
    self->registryUp_ = ::Core::InitializationSucceeded().Add([] {
        // Looks the object up instead of capturing it, so a registry event that arrives when there
        // is no facade does nothing.
        if (auto* s = gInstance.Get()) s->SubscribeToConsent();
    });
    self->registryDown_ = ::Core::WillDeinitialize().Add([] {
        if (auto* s = gInstance.Get()) s->consentConnection_.Disconnect();
    });
}

void VELMORA::SubscribeToConsent() {
    // Drops the connection to the previous service first, so that a restarted registry does not
    // leave two handlers calling CheckAndInitProviders for one change.
    consentConnection_.Disconnect();
    if (auto* consent = ConsentService())
        consentConnection_ = consent->ConsentStatusChanged().Add(
            [this](ConsentType t, ConsentStatus s) { OnConsentStatusChanged(t, s); });
}

void VELMORA::PrepareFirebaase() {
    auto* go = Engine::GameObject::Create(FirebaseManager::kObjectName, transform());
    go->AddComponent<FirebaseManager>();
    FirebaseBinding::RequestAppInstanceId();
}

void VELMORA::InitWhitelist() {
    auto* go = Engine::GameObject::Create(WhitelistMechanism::kObjectName, transform());
    whitelistMechanism = go->AddComponent<WhitelistMechanism>();
    whitelistMechanism->Initialize();
}

void VELMORA::InitDeviceRegion() {
    auto* go = Engine::GameObject::Create(DeviceRegionMechanism::kObjectName, transform());
    deviceRegionMechanism = go->AddComponent<DeviceRegionMechanism>();
}

void VELMORA::LoadConfiguration() {
    std::optional<std::string> text = Engine::Resources::LoadText(kConfigurationResource);
    std::vector<std::string> problems;
    if (!text) {
        Log::Error(std::string("VELMORA :: LoadConfiguration :: the resource '") +
                   kConfigurationResource + "' is missing; every setting takes its default");
        Engine::EventLog::Write("error", {{"message", "configuration file missing"}});
        return;
    }
    // Parse may return a dictionary and still report problems, for example for a boolean value, so
    // the problems are logged whether or not it succeeded.
    configuration = PropertyList::Parse(*text, &problems);
    for (const auto& p : problems)
        if (Engine::Console::FirstTime("velmora-config:" + p))
            Log::Error("VELMORA :: LoadConfiguration :: " + p);
    Engine::EventLog::Write("sdk_configuration",
                            {{"ok", configuration.has_value()},
                             {"keys", configuration ? configuration->size() : 0},
                             {"problems", problems.size()}});
}

// Reads a value a provider cannot do without. An absent or empty one is reported once per key,
// however often it is read, and the caller still gets the empty text and goes on.
std::string VELMORA::RequiredLocal(std::string_view key, std::string_view step) const {
    std::string value = GetLocalParameter(key);
    if (value.empty() && Engine::Console::FirstTime("velmora-required:" + std::string(key)))
        Log::Error("VELMORA :: " + std::string(step) + " :: the configuration file has no '" +
                   std::string(key) + "'");
    return value;
}

void VELMORA::LogProviderStart(std::string_view provider) {
    Engine::EventLog::Write("sdk_provider_start",
                            {{"provider", provider}, {"consent", ConsentRecord()}});
}

void VELMORA::OnConsentStatusChanged(ConsentType, ConsentStatus) {
    CheckAndInitProviders();
}

// Runs at start-up, after each consent change and once the social SDK is ready. Each start below
// therefore has its own guard, and a step whose condition is not met yet is simply left for a
// later run.
void VELMORA::CheckAndInitProviders() {
    ConsentStatus analytics = StatusOf(ConsentType::Analytics);
    // Either answer will do: the provider starts with a refusal too and is told of it through
    // hasGdprConsent. It comes first because the adverts block below tests appsFlyer, and so can
    // go ahead in the same run.
    if (analytics != ConsentStatus::Unknown && !appsFlyer) InitAppsFlyer();

    if (!Engine::GameObject::Find("BannerMechanism")) InitBannerMechanism();

    // Waits for the first answer about analytics, granted or denied. Consent is handed to
    // analytics and crash reporting before the remote configuration starts, and fConsent keeps the
    // block from running twice.
    if (!fConsent && analytics != ConsentStatus::Unknown) {
        bool granted = analytics == ConsentStatus::Granted;
        FirebaseBinding::SetConsent(granted);
        if (auto* crash = FirebaseCrashlytics()) crash->SetCrashlyticsCollectionEnabled(granted);
        LogProviderStart("crash_reporting");
        initRemoteConfig();
        fConsent = true;
    }

    if (!fiamConsent) {
        // In-app messaging hangs on the profiling answer, which may come in a different run from
        // the analytics one, hence a flag of its own.
        ConsentStatus profiling = StatusOf(ConsentType::Profiling);
        if (profiling != ConsentStatus::Unknown) {
            if (auto* fiam = FirebaseInAppMessaging())
                fiam->SetAutomaticDataCollectionEnabled(profiling == ConsentStatus::Granted);
            LogProviderStart("in_app_messaging");
            fiamConsent = true;
        }
    }

    // The attribution provider is required because WaitBeforeInitAdsProvider asks it for
    // conversion data.
    if (!adsInitialized && appsFlyer) {
        // In the editor the start is only announced: adsProvider stays null, so the rewarded calls
        // report nothing ready and return.
        if (Engine::Application::isEditor()) {
            initializationComplete = true;
            adsInitialized = true;
            InitializationStartEvent.Invoke();
        } else if (GetLocalParameter("initialize_after_remote_config") == "TRUE" &&
                   !FirebaseRemoteConfig::FirebaseConfigFetched()) {
            // A success, a failure and the time limit all lead to WaitForFetchConfig, which ends
            // the other two. adsInitialized is still false while waiting, so a consent change in
            // the meantime comes through here again.
            fetchOk_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add(
                [this] { WaitForFetchConfig(); });
            fetchFailed_ = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent.Add(
                [this] { WaitForFetchConfig(); });
            // A fetch that never finishes must not keep the adverts off for the whole run.
            if (!fetchWaitLimit_.IsRunning())
                fetchWaitLimit_ =
                    StartCoroutine(Delayed::Realtime(kRemoteConfigWaitSeconds, [this] {
                        Log::Info(
                            "VELMORA :: WaitForFetchConfig :: no fetch finished in time, adverts "
                            "start");
                        WaitForFetchConfig();
                    }));
        } else {
            // Reached when the file does not ask for the remote configuration first, or when it
            // has been fetched already.
            StartCoroutine(WaitBeforeInitAdsProvider());
        }
    }

    if (!isFbInitStarted && !Platform::SocialSdk::IsInitialized()) {
        // Set before Init, so that a completion callback that comes straight away and re-enters
        // this function cannot start the SDK a second time.
        isFbInitStarted = true;
        std::string appId = RequiredLocal("Facebook_appId", "CheckAndInitProviders");
        LogProviderStart("social");
        Platform::SocialSdk::Init(appId, "en_US", [] { OnFbInitComplete(); });
    }

    // Usually skipped in the run that calls Init; OnFbInitComplete calls this function again once
    // the SDK is ready.
    if (Platform::SocialSdk::IsInitialized()) {
        if (!isFbCcpaSet && StatusOf(ConsentType::PrivacyPolicy) == ConsentStatus::Granted) {
            SetCCPA();
            isFbCcpaSet = true;
        }
        // Sent in every run, so a changed answer reaches the SDK. While the answer is Unknown,
        // neither value is sent and the SDK keeps its own setting.
        ConsentStatus idfa = StatusOf(ConsentType::AdvertisingIdentifier);
        if (idfa == ConsentStatus::Granted) Platform::SocialSdk::SetAdvertiserTrackingEnabled(true);
        if (idfa == ConsentStatus::Denied) Platform::SocialSdk::SetAdvertiserTrackingEnabled(false);
    }

    if (analyticsTracker) analyticsTracker->TrackNoTablet();
}

// The game hears of the completion first. After that the social steps that waited for the SDK are
// taken up, provided the facade still exists.
void VELMORA::OnFbInitComplete() {
    FbInitComplete.Invoke();
    if (auto* self = gInstance.Get()) self->CheckAndInitProviders();
}

void VELMORA::SetCCPA() {
    Platform::SocialSdk::SetDataProcessingOptions({});
}

void VELMORA::InitAppsFlyer() {
    auto* go = Engine::GameObject::Create(AppsFlyerProvider::kObjectName, transform());
    appsFlyer = go->AddComponent<AppsFlyerProvider>();
    // Must be set before Initialize, so that the provider knows the answer when it starts.
    appsFlyer->hasGdprConsent = StatusOf(ConsentType::Analytics) == ConsentStatus::Granted;
    LogProviderStart("attribution");
    appsFlyer->Initialize(RequiredLocal("AppsFlyer_appId", "InitAppsFlyer"),
                          RequiredLocal("AppsFlyer_devKey", "InitAppsFlyer"));
}

// CheckAndInitProviders calls this when no object named "BannerMechanism" is found. The mechanism
// has no adverts provider until InitAds sets one.
void VELMORA::InitBannerMechanism() {
    auto* go = Engine::GameObject::Create("BannerMechanism", transform());
    bannerMechanism = AddMechanism<IBannerMechanism, NetworkBannerMechanism>(go, "BannerMechanism");
    if (auto* m = GetBannerMechanism())
        adEvents_.emplace_back(m->BannerShown.Add([] { BannerDisplayEvent.Invoke(); }));
}

void VELMORA::initRemoteConfig() {
    if (FirebaseRemoteConfig::FirebaseConfigInitialized()) return;
    auto* go = Engine::GameObject::Create(FirebaseRemoteConfig::kObjectName, transform());
    go->AddComponent<FirebaseRemoteConfig>();
    // Each return from the background fetches the configuration anew, so a long-lived process
    // picks up changed values.
    backFetch_ =
        BackFromBackgroundEvent.Add([] { FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); });
    // Connected before Initialize, so that an initialization that completes at once still triggers
    // the first fetch.
    remoteInitialized_ = FirebaseRemoteConfig::FirebaseRemoteConfigInitializedSuccessfulEvent.Add(
        [] { FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); });
    LogProviderStart("remote_config");
    FirebaseRemoteConfig::Initialize();
}

// The first of fetch success, fetch failure and time limit to arrive gets here and silences the
// others. The adsInitialized test covers a start that has already been made another way.
void VELMORA::WaitForFetchConfig() {
    fetchOk_.Disconnect();
    fetchFailed_.Disconnect();
    fetchWaitLimit_.Stop();
    if (adsInitialized) return;
    StartCoroutine(WaitBeforeInitAdsProvider());
}

Engine::Routine VELMORA::WaitBeforeInitAdsProvider() {
    // Set before the first wait; otherwise a consent change during the waits would make
    // CheckAndInitProviders start this routine again.
    adsInitialized = true;
    co_await Engine::Wait::EndOfFrame();
    float wait = 0;
    // ShouldWaitBeforeIS fills in `wait` even when it returns false; the value counts only when it
    // returns true. Real time is used, so a paused or slowed game does not stretch the wait.
    if (ShouldWaitBeforeIS(wait)) co_await Engine::Wait::SecondsRealtime(wait);
    AppsFlyerProvider* af = appsFlyer.Get();
    if (!af) co_return;
    // Conversion data may have arrived during the waits above, in which case the event has passed
    // and subscribing would be too late. Otherwise InitAds runs when the event comes.
    if (af->HasConversionData())
        InitAds();
    else
        conversionData_ = af->ReceivedConversionData.Add([this] { InitAds(); });
}

void VELMORA::InitAds() {
    // Conversion data may be reported more than once; one report is enough. initializationComplete
    // guards the rest, and it stays false when the consent service is absent.
    conversionData_.Disconnect();
    if (!ConsentService() || initializationComplete) return;
    initializationComplete = true;
    InitializationStartEvent.Invoke();
    bool manualCaching = GetLocalParameter("manual_interstitial_caching") == "TRUE";
    std::vector<std::string> ids;
    std::string tag = GetParameter("ads_mediation");
    std::string providerName;
    if (AndroidUtils::GetCurrentStorefront() == Storefront::HuaweiAppGallery) {
        // Here the facade owns the service through huaweiAds and adsProvider merely points to it.
        // In the other branch the provider is a component that belongs to its game object. The id
        // list stays empty for this service.
        huaweiAds = std::make_unique<HuaweiAdsService>();
        huaweiAds->interstitialLoadDelay = HuaweiAdsService::STARTING_INTERSTITIAL_LOAD_DELAY;
        huaweiAds->videoLoadDelay = HuaweiAdsService::STARTING_VIDEO_LOAD_DELAY;
        adsProvider = huaweiAds.get();
        providerName = "HuaweiAdsService";
    } else {
        ids = GetAdIds(tag);
        adsProvider = CreateProviderObject(tag);
        // Must follow the same rule as CreateProviderObject: "MP" selects MoPub, and every other
        // tag, the empty one included, selects IronSource.
        providerName = tag == "MP" ? MoPubProvider::kObjectName : IronSourceProvider::kObjectName;
    }
    bool privacy = StatusOf(ConsentType::PrivacyPolicy) == ConsentStatus::Granted;
    // Consent and the event connections precede Initialize, so the provider starts with the right
    // consent and nothing it reports while starting is lost.
    adsProvider->SetConsent(privacy);
    SetAdEvents();
    SetCustomDataWithMediationOnAppsFlyer(GetParameter("ads_mediation"));
    Engine::EventLog::Write("sdk_provider_start", {{"provider", "ads"},
                                                   {"adapter", providerName},
                                                   {"tag", tag},
                                                   {"auto_interstitial_caching", !manualCaching},
                                                   {"consent", ConsentRecord()}});
    // The file names the manual mode while the provider takes the automatic one, hence the
    // negation: "TRUE" in the file gives false here.
    adsProvider->Initialize(ids, !manualCaching);
    if (auto* banner = GetBannerMechanism()) banner->SetAdsProvider(adsProvider);
    if (auto* inter = GetInterstitialMechanism()) inter->SetAdsProvider(adsProvider);
}

IAdsProvider* VELMORA::CreateProviderObject(const std::string& providerTag) {
    if (providerTag == "MP") {
        auto* go = Engine::GameObject::Create(MoPubProvider::kObjectName, transform());
        return go->AddComponent<MoPubProvider>();
    }
    auto* go = Engine::GameObject::Create(IronSourceProvider::kObjectName, transform());
    return go->AddComponent<IronSourceProvider>();
}

void VELMORA::SetCustomDataWithMediationOnAppsFlyer(std::string providerTag) {
    // An empty tag makes CreateProviderObject choose IronSource, so it is reported as "IS".
    if (providerTag.empty()) providerTag = "IS";
    Platform::AttributionSdk::SetAdditionalData({{"mediation", providerTag}});
}

// [SECTION] advert operations

bool VELMORA::IsInterstitialReady(const std::string& placement) {
    if (wasDestroyed) return false;
    VELMORA* self = gInstance.Get();
    // With adverts switched off a show would be dropped: saying "ready" would leave the
    // caller waiting for a close that never comes.
    if (!self || self->noAds) return false;
    IInterstitialMechanism* m = self->GetInterstitialMechanism();
    return m && m->IsInterstitialReady(placement);
}

void VELMORA::ShowInterstitial(const std::string& placement) {
    VELMORA* self = gInstance.Get();
    if (!self || self->noAds || wasDestroyed) return;
    IInterstitialMechanism* m = self->GetInterstitialMechanism();
    if (!m) return;
    // The banner is taken down only for an advert that can be shown. The request is passed on even
    // when nothing is ready, because the built-in mechanism answers it with InterstitialFailEvent,
    // which a waiting caller needs.
    if (m->IsInterstitialReady(placement))
        if (auto* banner = self->GetBannerMechanism()) banner->FullscreenAdShowed();
    m->ShowInterstitial(placement);
}

// noAds is not consulted here or in ShowRewarded: switching the adverts off leaves rewarded videos
// available.
bool VELMORA::IsRewardedReady(const std::string& placement) {
    VELMORA* self = gInstance.Get();
    if (wasDestroyed || !self || !self->adsProvider) return false;
    return self->adsProvider->IsVideoAvailable(placement);
}

void VELMORA::ShowRewarded(const std::string& placement) {
    VELMORA* self = gInstance.Get();
    if (wasDestroyed || !self || !self->adsProvider) return;
    if (self->adsProvider->IsVideoAvailable(placement))
        if (auto* banner = self->GetBannerMechanism()) banner->FullscreenAdShowed();
    // Called even without a video available, so that the provider can report how the request
    // ended.
    self->adsProvider->ShowVideo(placement);
}

bool VELMORA::IsRewardedShowed() {
    VELMORA* self = gInstance.Get();
    if (wasDestroyed || !self || !self->adsProvider) return false;
    return self->adsProvider->IsVideoShowed();
}

void VELMORA::ShowBanner() {
    VELMORA* self = gInstance.Get();
    if (!self || self->noAds || wasDestroyed) return;
    if (auto* banner = self->GetBannerMechanism()) banner->ShowBanner();
}

void VELMORA::HideBanner() {
    VELMORA* self = gInstance.Get();
    if (!self || self->noAds || wasDestroyed) return;
    if (auto* banner = self->GetBannerMechanism()) banner->HideBanner(true);
}

void VELMORA::StartCachingInterstitial() {
    VELMORA* self = gInstance.Get();
    // Goes straight to the provider, so a call made before InitAds has chosen one is dropped, not
    // remembered.
    if (!self || self->noAds || wasDestroyed || !self->adsProvider) return;
    self->adsProvider->StartCachingInterstitial();
}

void VELMORA::DisableAds(bool pernament) {
    // Stored before Instance() is called: the choice is kept even when the facade is gone, and a
    // facade started by this very call already reads it. Without the argument the adverts are off
    // for this run only.
    if (pernament) Engine::Settings::SetInt("VELMORA_NO_ADS", 1);
    if (VELMORA* self = Instance()) self->noAds = true;
}

std::string VELMORA::GetAppId() {
    return GetLocalParameter("appId");
}

void VELMORA::TrackNoRewardedVideo(const std::string& placement) {
    VELMORA* self = gInstance.Get();
    if (wasDestroyed || !self || !self->analyticsTracker) return;
    self->analyticsTracker->TrackAdFail(AdType::rewarded, placement);
}

// Says whether the adverts must be held back for a deep link: only in the first session, and only
// when the file sets wait_for_deeplink to "TRUE".
bool VELMORA::ShouldWaitBeforeIS(float& waitTime) const {
    waitTime = 6;
    if (!isFirstSession || GetLocalParameter("wait_for_deeplink") != "TRUE") return false;
    if (configuration && configuration->count("deepling_wait_time")) {
        // "12" gives 12 seconds; "-3", "900" and "soon" all fall back to 6, and so does a file
        // without the key.
        auto parsed = ParseLocalNumber(GetLocalParameter("deepling_wait_time"));
        // A negative or absurd wait is as unusable as one that does not parse.
        waitTime = parsed && *parsed >= 0 && *parsed <= 600 ? *parsed : 6;
    }
    return true;
}

std::vector<std::string> VELMORA::GetAdIds(std::string_view providerTag) const {
    // The list carries no names, so its order is part of the contract: rewarded, interstitial,
    // banner. A missing id stays in as an empty text and the ones after it keep their places.
    if (providerTag == "MP")
        return {RequiredLocal("MoPub_rewarded", "GetAdIds"),
                RequiredLocal("MoPub_interstitial", "GetAdIds"),
                RequiredLocal("MoPub_banner", "GetAdIds")};
    return {RequiredLocal("IronSource_id", "GetAdIds")};
}

// Connects the chosen provider and the interstitial mechanism to the static events. InitAds calls
// it once, after adsProvider is set, as the provider is used without a null test.
void VELMORA::SetAdEvents() {
    IInterstitialMechanism* m = GetInterstitialMechanism();
    if (m) {
        adEvents_.emplace_back(
            m->InterstitialCloseEvent.Add([] { InterstitialCloseEvent.Invoke(); }));
        // Analytics gets the placement; the static event carries none.
        adEvents_.emplace_back(m->InterstitialDisplayEvent.Add([this](std::string placement) {
            if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::interstitial, placement);
            InterstitialDisplayEvent.Invoke();
        }));
        adEvents_.emplace_back(
            m->InterstitialClickEvent.Add([] { InterstitialClickEvent.Invoke(); }));
        adEvents_.emplace_back(
            m->InterstitialFailEvent.Add([] { InterstitialFailEvent.Invoke(); }));
    }
    IAdsProvider* p = adsProvider;
    adEvents_.emplace_back(p->VideoCachedSuccessfulEvent.Add([this] {
        if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
    }));
    adEvents_.emplace_back(p->VideoCaneceledEvent.Add([this](bool) {
        VideoCancelEvent.Invoke();
        if (analyticsTracker) analyticsTracker->TrackFill(AdType::rewarded);
    }));
    adEvents_.emplace_back(p->VideoClickEvent.Add([](bool) { VideoClickEvent.Invoke(); }));
    adEvents_.emplace_back(p->VideoSuccessEvent.Add([](bool) { VideoSuccessEvent.Invoke(); }));
    // AdTypeOf turns realVideo into the advert type, so analytics records what was really
    // requested or shown and not simply "rewarded". The display handler below does the same.
    adEvents_.emplace_back(p->VideoFailEvent.Add([this](std::string placement, bool realVideo) {
        if (analyticsTracker) analyticsTracker->TrackAdFail(AdTypeOf(realVideo), placement);
        VideoFailEvent.Invoke();
    }));
    adEvents_.emplace_back(p->VideoDisplayEvent.Add([this](std::string placement, bool realVideo) {
        if (analyticsTracker) analyticsTracker->TrackDisplay(AdTypeOf(realVideo), placement);
        VideoDisplayEvent.Invoke();
    }));
    adEvents_.emplace_back(p->BannerShowEvent.Add([this] {
        if (analyticsTracker) analyticsTracker->TrackDisplay(AdType::banner, "");
        BannerDisplayEvent.Invoke();
    }));
}

// [SECTION] analytics and crash-reporting forwards

void VELMORA::SendEvent(std::string_view name) {
    FirebaseBinding::LogEvent(name);
}
void VELMORA::SendEvent(std::string_view name, const AnalyticsParameters& parameters) {
    FirebaseBinding::LogEvent(name, parameters);
}
void VELMORA::SetProperty(std::string_view propertyName, std::string_view propertyValue) {
    FirebaseBinding::SetProperty(propertyName, propertyValue);
}
void VELMORA::CrashlyticsSetCustomKey(const std::string& key, const std::string& value) {
    // This forward and the ones below look the service up on each call and drop the data when none
    // is registered.
    if (auto* c = FirebaseCrashlytics()) c->SetCustomKey(key, value);
}
void VELMORA::CrashlyticsSetCustomKey(const std::string& key, int value) {
    if (auto* c = FirebaseCrashlytics()) c->SetCustomKey(key, value);
}
void VELMORA::CrashlyticsSetCustomKey(const std::string& key, float value) {
    if (auto* c = FirebaseCrashlytics()) c->SetCustomKey(key, value);
}
void VELMORA::CrashlyticsSetCustomKey(const std::string& key, bool value) {
    if (auto* c = FirebaseCrashlytics()) c->SetCustomKey(key, value);
}
void VELMORA::CrashlyticsLogMessage(const std::string& message) {
    if (auto* c = FirebaseCrashlytics()) c->LogMessage(message);
}
void VELMORA::CrashlyticsSetUserId(const std::string& identifier) {
    if (auto* c = FirebaseCrashlytics()) c->SetUserId(identifier);
}
void VELMORA::CrashlyticsLogException(const std::exception& ex) {
    if (auto* c = FirebaseCrashlytics()) c->LogException(ex);
}
void VELMORA::SetCrashlyticsCollectionEnabled(bool enabled) {
    if (auto* c = FirebaseCrashlytics()) c->SetCrashlyticsCollectionEnabled(enabled);
}

// [SECTION] parameters

std::string VELMORA::GetLocalParameter(std::string_view key) {
    // Absent key, missing file and destroyed facade all give the empty text, so callers cannot
    // tell them apart and treat empty as "not set". It never starts the facade.
    if (wasDestroyed) return {};
    VELMORA* self = gInstance.Get();
    if (!self || !self->configuration) return {};
    auto it = self->configuration->find(key);
    return it == self->configuration->end() ? std::string() : it->second;
}

std::string VELMORA::GetRemoteParameter(std::string_view key) {
    return FirebaseRemoteConfig::GetValueForKey(key);
}

std::string VELMORA::GetParameter(std::string_view key) {
    const std::string* remote = FirebaseRemoteConfig::FindValue(key);
    // A remote value wins only when it is not empty: with an empty remote value and "MP" in the
    // file, the result is "MP".
    std::string value = remote && !remote->empty() ? *remote : GetLocalParameter(key);
    if (Engine::EventLog::IsOpen()) {
        // Each key once per value, so the log shows what every setting was read as.
        static std::unordered_set<std::string> seen;
        // The line break keeps key and value apart: without it, "ab" with "c" and "a" with "bc"
        // would count as the same pair.
        if (seen.insert(std::string(key) + '\n' + value).second)
            Engine::EventLog::Write("sdk_parameter", {{"key", key},
                                                      {"value", value},
                                                      {"from", remote && !remote->empty() ? "remote"
                                                               : value.empty()            ? "none"
                                                                               : "file"}});
    }
    return value;
}

std::string VELMORA::GetDeviceRegion() {
    VELMORA* self = Instance();
    // "US" stands in when there is no facade to ask.
    if (!self || !self->deviceRegionMechanism) return "US";
    return self->deviceRegionMechanism->GetDeviceLocalization();
}

Talvane::Privacy::IConsentService* VELMORA::ConsentService() {
    // Looked up on every call and not stored, because the registry can stop and start again during
    // a run. Null means that no service is registered.
    return ::Core::GetService<Talvane::Privacy::IConsentService>();
}
IFirebaseMessagingService* VELMORA::FirebaseMessaging() {
    return ::Core::GetService<IFirebaseMessagingService>();
}
IFirebaseInAppMessagingService* VELMORA::FirebaseInAppMessaging() {
    return ::Core::GetService<IFirebaseInAppMessagingService>();
}
IFirebaseCrashlyticsService* VELMORA::FirebaseCrashlytics() {
    return ::Core::GetService<IFirebaseCrashlyticsService>();
}

// [SECTION] review mode, consent, settings screen

void VELMORA::SetReviewMode(bool reviewMode) {
    VELMORA* self = Instance();
    if (!self || !reviewMode || self->reviewPopupShowed) return;
    std::string show = GetParameter("VELMORA_SHOW_IDFA_POPUP");
    // Makes "false" and "False" count as "FALSE". The cast matters because toupper is undefined
    // for negative char values. An empty setting does not stop the popup.
    for (char& c : show) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (show == "FALSE") return;
    // Set before the question is asked, so a second call while the popup is open does not open
    // another.
    self->reviewPopupShowed = true;
    self->ShowIdfaPopupInReview().ContinueWith([](const Talvane::Tasks::Task<void>& t) {
        if (t.IsFaulted()) Log::Error("Error while showing popup");
    });
}

Talvane::Tasks::Task<void> VELMORA::ShowIdfaPopupInReview() {
    auto* consent = ConsentService();
    // A refusal is respected: the question is not put again.
    if (!consent ||
        consent->GetConsentStatus(ConsentType::AdvertisingIdentifier) == ConsentStatus::Denied)
        co_return;
    (void)co_await consent->AskForConsentAsync(ConsentType::AdvertisingIdentifier);
}

Talvane::Tasks::Task<void> VELMORA::ShowConsent() {
    auto* consent = ConsentService();
    // The exception reaches the caller through the returned task, so it shows up when the task is
    // awaited or checked.
    if (!consent) throw std::runtime_error("the consent service is not available");
    (void)co_await consent->AskForConsentAsync(ConsentType::PrivacyPolicy | ConsentType::Analytics);
}

void VELMORA::ShowWifiSettings() {
    Platform::NativeObjectPtr activity = Platform::NativeBridge::CurrentActivity();
    Platform::NativeObjectPtr intent = Platform::NativeClass("android.content.Intent")
                                           .New(Platform::Args("android.settings.WIFI_SETTINGS"))
                                           .AsObject();
    // Without a current activity or an intent the call has no effect.
    if (activity && intent) activity->Call("startActivity", intent);
    // The handles go with `activity` and `intent`.
}

void VELMORA::OnApplicationPause(bool paused) {
    // Only a change from paused to running counts as a return, so a first call with false raises
    // no event.
    if (isPaused && !paused) OnBackFromBackgroundEvent();
    isPaused = paused;
}

void VELMORA::OnBackFromBackgroundEvent() {
    BackFromBackgroundEvent.Invoke();
}

void VELMORA::OnDestroy() {
    // There is one facade; once its object is gone the facade refuses all work.
    wasDestroyed = true;
    // Several of these handlers capture this object, so they must be disconnected before it goes.
    adEvents_.clear();
}

IInterstitialMechanism* VELMORA::GetInterstitialMechanism() const {
    // The mechanism is stored as a Behaviour, so the interface is found by a cast at each use; the
    // result is null when the component does not exist.
    return dynamic_cast<IInterstitialMechanism*>(interstitialMechanism.Get());
}
IBannerMechanism* VELMORA::GetBannerMechanism() const {
    return dynamic_cast<IBannerMechanism*>(bannerMechanism.Get());
}
AppsFlyerProvider* VELMORA::GetAppsFlyer() const {
    return appsFlyer.Get();
}

void VELMORA::ResetForTesting() {
    if (VELMORA* self = gInstance.Get()) {
        // Destroying the object runs OnDestroy, which sets wasDestroyed. The flag is therefore
        // cleared afterwards; in the other order the next StartVELMORA would refuse to start.
        Engine::Object::DestroyImmediate(self->gameObject());
    }
    gInstance.Reset();
    wasDestroyed = false;
    initializationComplete = false;
}

}  // namespace Tessaro::HyperCasual
