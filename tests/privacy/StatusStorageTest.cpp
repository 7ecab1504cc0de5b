/*
 * Checks the stores a consent status can live in: the engine's settings, the platform's
 * advertising-identifier answer cached in those settings, and the data module. The cases put raw
 * values under a status key, or play the platform or the module by hand, and then compare what the
 * store reads, announces, saves and logs. Waits finish on engine frames, so a test raises the
 * answer first and runs frames before it looks at the outcome. The data module is played by an
 * in-memory service whose container loading and save results the test decides.
 */
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/core/ServiceRegistry.h"
#include "privacy/ConsentStatusController.h"
#include "privacy/DataServiceConsentStatusData.h"
#include "privacy/EngineAdvertisingIdentifierStatusData.h"
#include "privacy/IDataService.h"
#include "privacy/PrivacySupport.h"
#include "privacy/StoredSettingsConsentStatusData.h"

using namespace PrivacyTest;
using Engine::LogLevel;

// [SECTION] Stored settings

TEST_F(ConsentFixture, StoredStatusesReadAsTheirValueOrUnknownWithOneErrorPerBadValue) {
    // `store` puts the raw value straight into the settings, past the status store, so it can
    // leave values that the store itself would not write.
    struct Case {
        const char* name;
        std::function<void(const std::string& key)> store;
        ConsentStatus read;
        std::string error;  // logged once however often it is read
    };
    const std::vector<Case> cases = {
        {"missing", [](const std::string&) {}, ConsentStatus::Unknown, ""},
        {"granted", [](const std::string& k) { Engine::Settings::SetInt(k, 1); },
         ConsentStatus::Granted, ""},
        {"denied", [](const std::string& k) { Engine::Settings::SetInt(k, 2); },
         ConsentStatus::Denied, ""},
        {"outside the enumeration", [](const std::string& k) { Engine::Settings::SetInt(k, 7); },
         ConsentStatus::Unknown, "holds 7, which is not a consent status"},
        {"negative", [](const std::string& k) { Engine::Settings::SetInt(k, -1); },
         ConsentStatus::Unknown, "holds -1, which is not a consent status"},
        {"text", [](const std::string& k) { Engine::Settings::SetString(k, "1"); },
         ConsentStatus::Unknown, "is not a number"},
        {"float", [](const std::string& k) { Engine::Settings::SetFloat(k, 1.0f); },
         ConsentStatus::Unknown, "is not a number"},
    };
    StoredSettingsConsentStatusData store;
    // One kind per case, so each starts from its own key.
    const ConsentType kinds[] = {ConsentType::PrivacyPolicy, ConsentType::Analytics,
                                 ConsentType::Profiling,     ConsentType::Over16YearsOld,
                                 ConsentType::PrivacyPolicy, ConsentType::Analytics,
                                 ConsentType::Profiling};
    // Three kinds come round a second time, but their first turn had a missing or valid value.
    // Each of the four bad values is therefore the first bad one its key shows to this shared
    // store, which matters because an error is logged once.
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Settings and log outlast a turn of the loop, so both are emptied to keep an earlier
        // case's value or error out of the counts below.
        Engine::Settings::DeleteAll();
        log.Clear();
        std::string key = "consent_status_" + ToString(kinds[i]);
        c.store(key);
        EXPECT_EQ(store.GetConsentStatus(kinds[i]), c.read);
        // The second read must give the same status without adding a second error to the count.
        EXPECT_EQ(store.GetConsentStatus(kinds[i]), c.read);
        EXPECT_EQ(Count(LogLevel::Error, key), c.error.empty() ? 0 : 1);
        if (!c.error.empty()) {
            EXPECT_EQ(Count(LogLevel::Error, c.error), 1);
        }
    }
    // Answering again replaces a bad value.
    store.SetConsentStatus(ConsentType::Profiling, ConsentStatus::Granted);
    // The key still held the float 1.0 from the last case; the write has to replace it with a
    // number that reads back as Granted.
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Granted);
    auto saved = store.SaveConsentStatuses();
    // Saving finishes within the call, so the result can be read without running a frame.
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_TRUE(saved.Result());
}

// [SECTION] Advertising identifier

struct AdvertisingCase {
    // Becomes the suffix of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::optional<ConsentStatus> cached;  // from an earlier launch
    bool supported;
    // Empty where the platform refuses the query, since no callback is kept then.
    std::vector<bool> answers;  // the platform's tracking flag, as often as it calls back
    ConsentStatus status;
    // Changes only: empty when the final status equals the cached one.
    std::vector<ConsentStatus> announced;
};

class AdvertisingIdentifierTest : public ConsentFixture,
                                  public ::testing::WithParamInterface<AdvertisingCase> {};

TEST_P(AdvertisingIdentifierTest, PlatformAnswerIsCachedAndAChangeAnnouncedOnce) {
    const AdvertisingCase& c = GetParam();
    const std::string key = "consent_status_AdvertisingIdentifier";
    // Written before the status object exists, as an earlier launch would have left it.
    if (c.cached) Engine::Settings::SetInt(key, static_cast<int>(*c.cached));
    platform.supported = c.supported;
    // With no ready answer the provider keeps the callback in `pending`, so the status stays open
    // until the test calls Answer.
    platform.answerAtOnce.reset();
    auto status = std::make_shared<EngineAdvertisingIdentifierStatusData>();
    // Attached before the wait starts, so that an announcement made during it is seen too.
    BillowTest::EventWatcher announced(status->ConsentStatusChanged());
    auto ready = status->WaitForInitialization();
    // Only a supported query has a time in between, when the cached status shows and the wait is
    // still open.
    if (c.supported) {
        EXPECT_EQ(status->GetConsentStatus(), c.cached.value_or(ConsentStatus::Unknown));
        EXPECT_FALSE(ready.IsCompleted());
    }
    // All answers go to the same kept callback before any frame runs; with {false, true} the first
    // one, Denied, has to win.
    for (bool tracking : c.answers) platform.Answer(tracking);
    ASSERT_TRUE(RunUntil([&] { return ready.IsCompleted(); }));
    // A few frames more, so that a second announcement would have time to turn up.
    RunFrames(3);
    EXPECT_TRUE(ready.IsCompletedSuccessfully());
    EXPECT_EQ(status->GetConsentStatus(), c.status);
    // The fallback of -1 is no status, so a key that was never written fails here.
    EXPECT_EQ(Engine::Settings::GetInt(key, -1), static_cast<int>(c.status));
    EXPECT_EQ(announced.Values(), c.announced);
    EXPECT_EQ(platform.queries, 1);
}

// A platform that refuses the query counts as Denied and is cached like an answer: announced when
// nothing was cached, silent when Denied was cached already.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdvertisingIdentifierTest,
    ::testing::ValuesIn(std::vector<AdvertisingCase>{
        {"FirstLaunchTrackingAllowed",
         std::nullopt,
         true,
         {true},
         ConsentStatus::Granted,
         {ConsentStatus::Granted}},
        {"TrackingLimitedAndASecondAnswerIgnored",
         std::nullopt,
         true,
         {false, true},
         ConsentStatus::Denied,
         {ConsentStatus::Denied}},
        {"SameAsCached", ConsentStatus::Granted, true, {true}, ConsentStatus::Granted, {}},
        {"ChangedSinceTheLastLaunch",
         ConsentStatus::Granted,
         true,
         {false},
         ConsentStatus::Denied,
         {ConsentStatus::Denied}},
        {"PlatformCannotAnswer",
         std::nullopt,
         false,
         {},
         ConsentStatus::Denied,
         {ConsentStatus::Denied}},
        {"PlatformCannotAnswerDeniedAlready",
         ConsentStatus::Denied,
         false,
         {},
         ConsentStatus::Denied,
         {}},
    }),
    [](const auto& info) { return std::string(info.param.name); });

// The time limit ends only the wait. The status stays Unknown, nothing is announced, and the
// callback still held in `pending` can settle it afterwards.
TEST_F(ConsentFixture, AdvertisingIdentifierQueryWithoutAnswerEndsTheWaitButALateAnswerCounts) {
    platform.answerAtOnce.reset();
    auto status = std::make_shared<EngineAdvertisingIdentifierStatusData>();
    BillowTest::EventWatcher announced(status->ConsentStatusChanged());
    auto ready = status->WaitForInitialization();
    // Bounded by the engine's frames: 5 s of real time is 300 frames of 1/60 s.
    ASSERT_TRUE(RunUntil([&] { return ready.IsCompleted(); }, 400));
    // The 400 frames allowed come to about 6.7 s, which leaves room beyond the 5 s limit; the
    // clock must have reached that limit.
    EXPECT_GE(Engine::Time::realtimeSinceStartup(),
              EngineAdvertisingIdentifierStatusData::QueryTimeoutSeconds);
    EXPECT_EQ(status->GetConsentStatus(), ConsentStatus::Unknown);
    EXPECT_EQ(Count(LogLevel::Warning, "did not answer the advertising identifier query"), 1);

    platform.Answer(true);
    RunFrames(3);
    EXPECT_EQ(status->GetConsentStatus(), ConsentStatus::Granted);
    EXPECT_EQ(announced.Values(), std::vector<ConsentStatus>{ConsentStatus::Granted});

    // This status belongs to the platform: setting it leaves Granted in place and logs a warning.
    status->SetConsentStatus(ConsentStatus::Denied);
    EXPECT_EQ(status->GetConsentStatus(), ConsentStatus::Granted);
    EXPECT_EQ(Count(LogLevel::Warning,
                    "You can't set advertising identifier consent status. This action will have "
                    "no effect!"),
              1);
    // An answer to a query of an object that is gone reaches nobody.
    platform.pending.clear();
    status.reset();
    RunFrames(2);
}

// [SECTION] Data module store

namespace {
// Keeps values in memory by container and then by key. The test drives it by filling `loaded`,
// raising `initialized` and calling the callbacks kept in `saves`.
class FakeDataService final : public Talvane::Data::IDataService {
public:
    // The registry creates the service, so this non-owning pointer is how a test reaches it; it is
    // null while none exists.
    static inline FakeDataService* instance = nullptr;
    // Works directly on its container's map, so a write shows at once in `containers`. It holds a
    // reference and must not outlive the service.
    class Property final : public Talvane::Data::IIntDataProperty {
    public:
        Property(std::map<std::string, int32_t>& values, std::string key, int32_t fallback)
            : values_(values), key_(std::move(key)), fallback_(fallback) {}
        // A missing key gives the fallback without storing it.
        int32_t Value() const override {
            auto it = values_.find(key_);
            return it == values_.end() ? fallback_ : it->second;
        }
        void SetValue(int32_t v) override { values_[key_] = v; }

    private:
        std::map<std::string, int32_t>& values_;
        std::string key_;
        int32_t fallback_;
    };

    FakeDataService() { instance = this; }
    ~FakeDataService() override { instance = nullptr; }
    bool IsInitialized() const override { return true; }
    void Initialize() override {}
    void Deinitialize() override {}
    std::string DefaultLocalContainerKey() const override { return containerKey; }
    bool IsContainerInitialized(std::string_view key) const override {
        return loaded.count(std::string(key)) > 0;
    }
    Engine::Event<const std::string&>& ContainerInitializationSucceeded() override {
        return initialized;
    }
    std::shared_ptr<Talvane::Data::IIntDataProperty> GetProperty(
        std::string_view key, int32_t fallback, std::string_view container) override {
        // Indexing creates the container on first use, and map references stay valid when further
        // containers are added.
        return std::make_shared<Property>(containers[std::string(container)], std::string(key),
                                          fallback);
    }
    void Save(std::string_view container,
              std::function<void(const std::string&, bool)> callback) override {
        // The callback is only kept, so a save stays open until the test calls it with the
        // outcome.
        saves.emplace_back(std::string(container), std::move(callback));
    }

    std::string containerKey = "local";
    std::set<std::string> loaded;
    std::map<std::string, std::map<std::string, int32_t>> containers;
    Engine::Event<const std::string&> initialized;
    std::vector<std::pair<std::string, std::function<void(const std::string&, bool)>>> saves;
};

// The registry with the fake data module (or without any).
void StartCore(bool withDataModule) {
    std::vector<Talvane::Initialization::ServiceInfo> table;
    if (withDataModule)
        table.push_back(
            Talvane::Initialization::MakeServiceInfo<FakeDataService, Talvane::Data::IDataService>(
                "Tests.FakeDataService"));
    // Replaces the whole service table. WriteConfig resets the core with an empty one, so it has
    // to run before this function.
    Core::ResetForTesting(std::move(table));
    Core::Initialize();
}
}  // namespace

TEST_F(ConsentFixture, DataModuleStoreIsRefusedWithoutTheModuleAndItsStatusesReadUnknown) {
    WriteConfig(std::nullopt);
    StartCore(false);
    ConsentStatusController controller(DataServiceConsentStatusData::FullName);
    EXPECT_FALSE(controller.HasConsentStatusData());
    EXPECT_EQ(Count(LogLevel::Error,
                    "ConsentStatusController could not create instance of "
                    "'Talvane.Privacy.DataServiceConsentStatusData'."),
              1);
    EXPECT_EQ(Count(LogLevel::Error,
                    "DataServiceConsentStatusData requires Data module that is not installed."),
              1);
    // With no store behind it the controller drops the write, reads Unknown and reports the save
    // as failed, all without waiting.
    controller.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
    EXPECT_EQ(controller.GetConsentStatus(ConsentType::Analytics), ConsentStatus::Unknown);
    auto saved = controller.SaveConsentStatuses();
    ASSERT_TRUE(saved.IsCompleted());
    EXPECT_FALSE(saved.Result());
}

TEST_F(ConsentFixture, DataModuleStoreWaitsForItsContainerAndReportsTheModulesSave) {
    // The type name has to match the one StartCore registers, as the configuration picks the
    // service by it.
    WriteConfig(
        std::nullopt,
        {{"servicesFacade", {{"servicesConfig", {{"dataServiceType", "Tests.FakeDataService"}}}}}});
    StartCore(true);
    FakeDataService* data = FakeDataService::instance;
    ASSERT_NE(data, nullptr);
    DataServiceConsentStatusData store;

    auto ready = store.WaitForInitialization();
    // Another container becoming ready must not end the wait, which is for the default container,
    // "local".
    data->loaded.insert("other");
    data->initialized.Invoke("other");
    RunFrames(1);
    EXPECT_FALSE(ready.IsCompleted());
    data->loaded.insert("local");
    data->initialized.Invoke("local");
    RunFrames(1);
    EXPECT_TRUE(ready.IsCompletedSuccessfully());
    // Once the container is loaded, a new wait is complete at once, with no frame needed.
    EXPECT_TRUE(store.WaitForInitialization().IsCompleted());

    store.SetConsentStatus(ConsentType::Profiling, ConsentStatus::Denied);
    // Denied is stored as 2, the same number the settings store reads as Denied.
    EXPECT_EQ(data->containers["local"]["consent_status_Profiling"], 2);
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Denied);
    for (bool success : {true, false}) {
        auto saved = store.SaveConsentStatuses();
        ASSERT_EQ(data->saves.back().first, "local");
        EXPECT_FALSE(saved.IsCompleted());
        // Calling the kept callback completes the task, and its flag becomes the task's result,
        // for failure as well as success.
        data->saves.back().second("local", success);
        EXPECT_EQ(saved.Result(), success);
    }

    // Without a default container every read is Unknown and every write dropped, each logged.
    data->containerKey.clear();
    log.Clear();
    store.SetConsentStatus(ConsentType::Analytics, ConsentStatus::Granted);
    // "local" still holds Denied for this kind, so Unknown shows that the store did not fall back
    // to the earlier container.
    EXPECT_EQ(store.GetConsentStatus(ConsentType::Profiling), ConsentStatus::Unknown);
    EXPECT_FALSE(store.SaveConsentStatuses().Result());
    // Three errors: one each for the write, the read and the save.
    EXPECT_EQ(Count(LogLevel::Error,
                    "DataServiceConsentStatusData requires 'DefaultLocalContainerKey' to be set. "
                    "Setting/Getting status of consents will not work."),
              3);
    EXPECT_EQ(data->containers[""].count("consent_status_Analytics"), 0u);
}
