#pragma once
// What the service layer's tests share: a fresh engine, content and data folder per test with
// a configuration file the test writes, a consent service whose answers the test sets, fast
// advert simulators, the event log in a temporary file, and a recorder of the facade's events.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/Messages.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "engine/io/WebRequest.h"
#include "foundation/core/Core.h"
#include "foundation/core/CoreService.h"
#include "foundation/core/ServiceRegistry.h"
#include "platform/AnalyticsWrapper.h"
#include "platform/AttributionSdk.h"
#include "platform/LaunchIntent.h"
#include "platform/RemoteConfigWrapper.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SocialSdk.h"
#include "platform/ads/AdSimulators.h"
#include "privacy/IConsentService.h"
#include "sdk/AndroidUtils.h"
#include "sdk/FirebaseManager.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/UtcClock.h"
#include "sdk/VELMORA.h"
#include "support/EngineFixture.h"
#include "support/Process.h"

namespace SdkTest {

using Talvane::Privacy::ConsentStatus;
using Talvane::Privacy::ConsentType;
using Talvane::Privacy::ConsentViewResult;

// A consent service whose statuses the test sets; a change is announced as the real one does.
class FakeConsentService final : public Talvane::Privacy::IConsentService,
                                 public Talvane::CoreService {
public:
    static inline std::map<ConsentType, ConsentStatus> statuses;
    static inline int asked = 0;
    static FakeConsentService* current;

    Engine::Event<ConsentType, ConsentStatus>& ConsentStatusChanged() override { return changed_; }
    ConsentStatus GetConsentStatus(ConsentType t) override {
        auto it = statuses.find(t);
        return it == statuses.end() ? ConsentStatus::Unknown : it->second;
    }
    void SetConsentStatus(ConsentType t, ConsentStatus s) override { statuses[t] = s; }
    Talvane::Tasks::Task<ConsentViewResult> AskForConsentAsync(ConsentType) override {
        ++asked;
        return Talvane::Tasks::Task<ConsentViewResult>::FromResult(
            ConsentViewResult(Talvane::Privacy::ConsentStatusList{}));
    }
    Talvane::Tasks::Task<ConsentViewResult> OpenConsentManagementAsync() override {
        return AskForConsentAsync(ConsentType::All);
    }
    void Answer(ConsentType t, ConsentStatus s) {
        statuses[t] = s;
        changed_.Invoke(t, s);
    }

protected:
    void InitializeService() override { current = this; }
    void DeinitializeService() override { current = nullptr; }

private:
    Engine::Event<ConsentType, ConsentStatus> changed_;
};
inline FakeConsentService* FakeConsentService::current = nullptr;

using Settings = std::map<std::string, std::string>;

// The configuration file most tests start from: adverts start as soon as attribution reports.
inline Settings BaseConfiguration() {
    return {{"appId", "org.billow.test"},
            {"ads_mediation", "MP"},
            {"initialize_after_remote_config", "FALSE"},
            {"Facebook_appId", "1234"},
            {"AppsFlyer_appId", "org.billow.test"},
            {"AppsFlyer_devKey", "key"},
            {"MoPub_rewarded", "r-unit"},
            {"MoPub_interstitial", "i-unit"},
            {"MoPub_banner", "b-unit"},
            {"IronSource_id", "is-key"},
            {"HUAWEI_ADS_INTERSTITIAL_ID", "h-i"},
            {"HUAWEI_ADS_VIDEO_ID", "h-v"},
            {"HUAWEI_ADS_BANNER_ID", "h-b"}};
}

inline std::string PropertyListText(const Settings& values) {
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : values) out += "  <key>" + k + "</key><string>" + v + "</string>\n";
    return out + "</dict>\n</plist>\n";
}

// Records what a set of events fired, in order, and whether each fired on the main thread.
struct EventRecorder {
    std::vector<std::string> fired;
    bool offMainThread = false;
    std::vector<Engine::ScopedConnection> connections;
    template <class... A>
    void Watch(Engine::Event<A...>& event, std::string name) {
        connections.emplace_back(event.Add([this, name](A...) {
            if (!Engine::MainThreadQueue::IsMainThread()) offMainThread = true;
            fired.push_back(name);
        }));
    }
    int Count(const std::string& name) const {
        return static_cast<int>(std::count(fired.begin(), fired.end(), name));
    }
};

class SdkFixture : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        root = BillowTest::MakeTempDir("billow-sdk-");
        Engine::Paths::SetDataPath(root + "/content");
        // The overlay's texts need the shipped font and atlas.
        std::filesystem::create_directories(root + "/content");
        for (const char* shared : {"fonts", "ui"})
            std::filesystem::create_directory_symlink(
                std::string(BILLOW_SOURCE_DIR) + "/content/" + shared, root + "/content/" + shared);
        // A port nothing listens on: fetches fail at once unless a test starts a server.
        Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::RemoteConfig,
                                        "http://127.0.0.1:9/remote-config");
        Engine::Paths::SetPersistentDataPath(root + "/data");
        Engine::Settings::Close();
        Engine::Application::SetPlaying(true);
        Engine::Application::SetIdentifier("org.billow.runner");
        FakeConsentService::statuses.clear();
        FakeConsentService::asked = 0;
        ::Core::ResetForTesting({Talvane::Initialization::MakeServiceInfo<
            FakeConsentService, Talvane::Privacy::IConsentService>("Tests.FakeConsentService")});
        ::Core::Initialize();
        Platform::SocialSdk::ResetForTesting();
        Platform::AttributionSdk::ResetForTesting();
        // Conversion data in the frame the adapter starts, so adverts start without a wait.
        Platform::AttributionSdk::SetBehaviour({.conversionDelaySeconds = 0});
        Platform::AnalyticsWrapper::ResetForTesting();
        Platform::LaunchIntent::Reset();
        Tessaro::HyperCasual::UtcClock::SetForTesting(std::nullopt);
        Platform::RemoteConfigWrapper::ResetForTesting();
        Tessaro::HyperCasual::AndroidUtils::ResetCache();
        Tessaro::HyperCasual::FirebaseRemoteConfig::ResetForTesting();
        Tessaro::HyperCasual::FirebaseManager::ResetForTesting();
        ConfigureSimulators([](Platform::Ads::AdSimulatorSettings&) {});
        eventLog = root + "/events.jsonl";
        Engine::EventLog::Open(eventLog);
        WriteConfiguration(BaseConfiguration());
    }
    void TearDown() override {
        Tessaro::HyperCasual::VELMORA::ResetForTesting();
        Engine::EventLog::Close();
        Engine::WebRequest::Shutdown();
        EngineFixture::TearDown();
        Tessaro::HyperCasual::VELMORA::ResetForTesting();
        ::Core::ResetForTesting();
        Platform::RemoteConfigWrapper::ResetForTesting();
        Platform::ServiceEndpoints::Reset();
        Engine::Settings::Close();
        Engine::Paths::SetDataPath("");
        Engine::Application::SetIdentifier("org.billow.runner");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Simulators that answer fast: loads in 0.1 s, a 1 s interstitial countdown, 2 s videos.
    void ConfigureSimulators(std::function<void(Platform::Ads::AdSimulatorSettings&)> change) {
        Platform::Ads::AdSimulatorSettings s;
        s.seed = 42;
        s.user = Platform::Ads::UserMode::Auto;
        s.all.loadLatencyMin = s.all.loadLatencyMax = 0.1;
        s.all.interstitialSeconds = 1;
        s.all.videoSeconds = 2;
        change(s);
        Platform::Ads::AdSimulators::Configure(s);
    }

    void WriteConfiguration(const Settings& values) {
        auto path =
            std::filesystem::path(root) / "content/Resources/Android/AndroidConfiguration.plist";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << PropertyListText(values);
    }

    void Consent(ConsentType t, ConsentStatus s) {
        if (FakeConsentService::current)
            FakeConsentService::current->Answer(t, s);
        else
            FakeConsentService::statuses[t] = s;
    }
    void GrantAll() {
        for (auto t : {ConsentType::PrivacyPolicy, ConsentType::Analytics, ConsentType::Profiling,
                       ConsentType::AdvertisingIdentifier})
            FakeConsentService::statuses[t] = ConsentStatus::Granted;
    }

    // Runs frames until `done` holds; false after `maxFrames` (then the test fails on its own
    // assertions). Waits for the network between frames when a request is in flight.
    bool RunUntil(const std::function<bool()>& done, int maxFrames = 6000) {
        for (int i = 0; i < maxFrames; ++i) {
            if (done()) return true;
            if (Engine::WebRequest::InFlight() > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            RunFrames(1);
        }
        return done();
    }
    // Runs frames for `seconds` of (manual) real time.
    void RunSeconds(double seconds) { RunFrames(static_cast<int>(seconds * 60 + 0.5)); }

    std::vector<nlohmann::json> LogRecords(const std::string& type) {
        Engine::EventLog::Flush();
        std::vector<nlohmann::json> out;
        for (const auto& line : BillowTest::ReadLines(eventLog)) {
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_object() && j.value("type", "") == type) out.push_back(j);
        }
        return out;
    }

    // Starts the facade with every consent granted and runs until the adapter is up.
    Tessaro::HyperCasual::IAdsProvider* StartWithAdverts() {
        GrantAll();
        Tessaro::HyperCasual::VELMORA::StartVELMORA();
        RunUntil([] {
            auto* v = Tessaro::HyperCasual::VELMORA::Instance();
            return v && v->AdsProvider();
        });
        auto* v = Tessaro::HyperCasual::VELMORA::Instance();
        return v ? v->AdsProvider() : nullptr;
    }

    std::string root;
    std::string eventLog;
};

}  // namespace SdkTest
