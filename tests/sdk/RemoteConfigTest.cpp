/*
 * Runs the remote configuration component and its desktop wrapper against a loopback backend whose
 * document, faults and reachability each test sets. SetUp puts the component on its named object
 * and counts the success and failure events; Fetch starts a request and runs frames until one of
 * those counters moves. Time is the fixture's own number, so adding to it ages the saved copy
 * without waiting. Tests then compare the values read by key with the logged source and the number
 * of requests the backend saw.
 */
#include "SdkFixture.h"
#include "engine/core/GameObject.h"
#include "support/BackendFixture.h"

using namespace Tessaro::HyperCasual;

namespace {

// The remote configuration against the publisher's backend on loopback: the component on its
// named object, the desktop wrapper behind it, the backend's document.
class RemoteConfigTest : public SdkTest::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::RemoteConfig,
                                        backend.url("/remote-config"));
        // The wrapper reads the member at each call, so a test moves time by adding to it.
        Platform::RemoteConfigWrapper::SetClock([this] { return now; });
        auto* go = Engine::GameObject::Create(FirebaseRemoteConfig::kObjectName);
        component = go->AddComponent<FirebaseRemoteConfig>();
        ok = FirebaseRemoteConfig::FirebaseRemoteConfigFetchedSuccessfulEvent.Add(
            [this] { ++succeeded; });
        failed_ =
            FirebaseRemoteConfig::FirebaseRemoteConfigFetchedFailEvent.Add([this] { ++failed; });
        // Initialisation alone only announces itself; this subscription turns the announcement
        // into the first fetch, which is why Fetch can wait for an answer after Initialize.
        initialized_ = FirebaseRemoteConfig::FirebaseRemoteConfigInitializedSuccessfulEvent.Add(
            [] { FirebaseRemoteConfig::FetchFirebaseRemoteConfig(); });
    }
    // Starts a fetch and runs until it answered.
    void Fetch() {
        // Both counters are summed so that a failed fetch ends the wait as well. Comparing with
        // the earlier sum keeps old answers from counting.
        int before = succeeded + failed;
        if (!FirebaseRemoteConfig::FirebaseConfigInitialized())
            FirebaseRemoteConfig::Initialize();
        else
            FirebaseRemoteConfig::FetchFirebaseRemoteConfig();
        // A timeout here ends only this helper; the calling test goes on to its own expectations.
        ASSERT_TRUE(RunUntil([&] { return succeeded + failed > before; }, 100000));
    }
    size_t ServerFetches() {
        size_t n = 0;
        // The comparison adds 1 or 0. Every request to the route counts, whatever status it was
        // answered with.
        for (auto& r : backend.Requests()) n += r.route == "remote-config";
        return n;
    }
    // Tells where the latest fetch got its values, from the newest log record; empty when nothing
    // was logged.
    std::string LastSource() {
        auto records = LogRecords("remote_config_fetch");
        return records.empty() ? "" : records.back().value("source", "");
    }

    BillowTest::BackendFixture backend;
    FirebaseRemoteConfig* component = nullptr;
    int64_t now = 1'700'000'000;
    int succeeded = 0, failed = 0;
    // Declared after the counters, so the connections are destroyed first and no handler can write
    // to a counter that is gone.
    Engine::ScopedConnection ok, failed_, initialized_;
};

TEST_F(RemoteConfigTest, FetchesTheDocumentThenAnswersFromTheCopyWithinTheInterval) {
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("ads_mediation"), "")
        << "nothing before a fetch";
    Fetch();
    EXPECT_EQ(succeeded, 1);
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigReady());
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("ads_mediation"), "MP");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("BannerRefreshTime"), "30");
    EXPECT_EQ(LastSource(), "network");
    EXPECT_EQ(ServerFetches(), 1u);

    // The server's document now differs from the copy, so the value read below shows which one
    // answered: MP is the copy, IS the network.
    backend.SetRemoteConfig({{"ads_mediation", "IS"}});
    now += 1800;  // within the hour: the copy answers, the server is not asked
    Fetch();
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("ads_mediation"), "MP");
    EXPECT_EQ(LastSource(), "cache");
    EXPECT_EQ(ServerFetches(), 1u);

    // The copy is now 1800 + 3600 = 5400 seconds old, past the hour, so the server is asked again.
    now += 3600;
    Fetch();
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("ads_mediation"), "IS");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("BannerRefreshTime"), "")
        << "the new document replaces";
    EXPECT_EQ(ServerFetches(), 2u);
    // The fetch answered from the copy fires the success event too: three successes for two server
    // requests.
    EXPECT_EQ(succeeded, 3);
}

TEST_F(RemoteConfigTest, AnUnchangedDocumentIsNotDownloadedAgain) {
    Fetch();
    // Two hours take the copy past the interval, so the second fetch cannot be answered by age
    // alone and has to ask the server.
    now += 7200;
    Fetch();
    auto records = LogRecords("remote_config_fetch");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].value("unchanged", false), true);
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("ads_mediation"), "MP");
}

TEST_F(RemoteConfigTest, OfflineTheLastGoodCopyFromTheDataFolderAnswers) {
    Fetch();
    // A new process: nothing in memory but the copy on disk.
    Platform::RemoteConfigWrapper::ResetForTesting();
    // Set again after the reset and before the next fetch, so that the copy's age is measured in
    // the test's time.
    Platform::RemoteConfigWrapper::SetClock([this] { return now; });
    now += 86400;
    backend.SetOffline(true);
    // Emptied so that the value read below cannot be left over from the first fetch.
    component->remoteConfigs.clear();
    // Called directly on the existing component; the subscription made in SetUp then starts the
    // fetch.
    component->_Initialize(FirebaseRemoteConfig::kMinimumFetchIntervalSeconds);
    ASSERT_TRUE(RunUntil([&] { return succeeded == 2; }, 100000));
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("ads_mediation"), "MP");
    // The fetch counts as a success although the network failed; the failure shows only in the
    // logged reason.
    EXPECT_EQ(LogRecords("remote_config_fetch").back()["reason"], "network failed");
}

// A copy in the data folder that a crash, an older version or an edit damaged is not used:
// the document is fetched again.
TEST_F(RemoteConfigTest, ADamagedCopyInTheDataFolderIsLeftUnused) {
    // The brackets match, so the text is valid JSON and its depth is the only thing wrong with it.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // Each entry is a name for the trace and the raw text of the file. The first odd time is one
    // above the smallest int64_t, the second one past the largest.
    const std::pair<const char*, std::string> copies[] = {
        {"not JSON", "{\"values\": {"},
        {"no time", R"({"values": {"ads_mediation": "IS"}})"},
        // Its age, now minus this, would overflow: it answered as fresh for ever.
        {"time before the clock's range",
         R"({"fetched_at": -9223372036854775807, "values": {"ads_mediation": "IS"}})"},
        {"time past the clock's range",
         R"({"fetched_at": 9223372036854775808, "values": {"ads_mediation": "IS"}})"},
        // Printing the values this deep overflowed the stack at every start.
        {"nested too deep", R"({"fetched_at": 1700000000, "values": {"k": )" + deep + "}}"},
    };
    const auto path = std::filesystem::path(Engine::Paths::persistentDataPath()) /
                      Platform::RemoteConfigWrapper::kCacheFile;
    for (const auto& [name, text] : copies) {
        SCOPED_TRACE(name);
        // The temporary stream closes at the end of the statement, so the whole text is on disk
        // before the wrapper looks for it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        Platform::RemoteConfigWrapper::ResetForTesting();
        Platform::RemoteConfigWrapper::SetClock([this] { return now; });
        // The backend's request list grows over all the cases, so each case checks the increase
        // and not the total.
        const size_t fetchesBefore = ServerFetches();
        Fetch();
        EXPECT_EQ(LastSource(), "network");
        EXPECT_EQ(ServerFetches(), fetchesBefore + 1);
        // The copies with a readable value say IS while the backend serves MP, so MP shows that
        // the copy was not used.
        EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("ads_mediation"), "MP");
    }
}

// One way of spoiling the answer. The function gets the running test's own backend, so a case
// leaves nothing behind for the next.
struct BadCase {
    const char* name;
    std::function<void(BillowTest::BackendFixture&)> breakIt;
};
// GoogleTest finds this by argument type and prints the case's name in place of the object's raw
// bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}
class RemoteConfigFailureTest : public RemoteConfigTest,
                                public ::testing::WithParamInterface<BadCase> {};

// Without a copy, a fetch that does not bring a document fails: the flags say fetched but not
// ready, the failed event fires, and an earlier good fetch's values stay.
TEST_P(RemoteConfigFailureTest, AFetchThatBringsNoDocumentFailsAndKeepsTheValues) {
    // Puts a value in place without the backend, which gives the failed fetch something to keep;
    // it counts as the first success.
    component->ConfigJsonReceiver(R"({"kept": "yes"})");
    ASSERT_EQ(succeeded, 1);
    GetParam().breakIt(backend);
    Fetch();
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigFetched());
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("kept"), "yes");
    EXPECT_EQ(LastSource(), "none");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteConfigFailureTest,
    ::testing::Values(
        BadCase{"Offline", [](auto& b) { b.SetOffline(true); }},
        BadCase{"ServerError", [](auto& b) { b.SetFault("remote-config:status=503"); }},
        BadCase{"NotJson", [](auto& b) { b.WriteContent("remote-config.json", "{ads: MP"); }},
        BadCase{"NotAnObject", [](auto& b) { b.WriteContent("remote-config.json", "[1, 2]"); }},
        BadCase{"Enormous",
                [](auto& b) {
                    // 2u << 20 is 2,097,152 characters. The document is well formed, so its size
                    // is the only reason to refuse it.
                    b.WriteContent("remote-config.json",
                                   "{\"k\": \"" + std::string(2u << 20, 'x') + "\"}");
                }},
        BadCase{"CutShort", [](auto& b) { b.SetFault("remote-config:drop_after_bytes=10"); }},
        // Values are kept as text: printing one this deep would overflow the stack.
        BadCase{"NestedTooDeep",
                [](auto& b) {
                    b.WriteContent("remote-config.json", "{\"k\": " + std::string(100000, '[') +
                                                             std::string(100000, ']') + "}");
                }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteConfigTest, ValuesThatAreNotTextsKeepTheirJsonForm) {
    // The text TRUE and the boolean true are both here to show that a text keeps its own case and
    // gets no quotes, while other values are printed as compact JSON.
    backend.SetRemoteConfig({{"n", 3}, {"flag", true}, {"list", {1, 2}}, {"text", "TRUE"}});
    Fetch();
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("n"), "3");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("flag"), "true");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("list"), "[1,2]");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("text"), "TRUE");
}

TEST_F(RemoteConfigTest, DeliveredJsonReplacesTheValuesAndEmptyKeepsThem) {
    component->ConfigJsonReceiver(R"({"a": "1", "b": 2})");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("b"), "2");
    component->ConfigJsonReceiver("");
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("a"), "1");
    EXPECT_EQ(succeeded, 2) << "an empty delivery still counts as a fetch";
    component->ConfigJsonReceiver("not json");
    EXPECT_EQ(failed, 1) << "something that is no document is not a success";
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("a"), "1");
    component->ConfigJsonReceiver("{\"a\": " + std::string(100000, '[') + std::string(100000, ']') +
                                  "}");
    EXPECT_EQ(failed, 2) << "a document nested too deep to keep is refused";
    EXPECT_EQ(FirebaseRemoteConfig::GetValueForKey("a"), "1");
    component->OnInitializeFailed();
    EXPECT_EQ(failed, 3) << "a failed initialisation is announced as a failed fetch";
}

TEST_F(RemoteConfigTest, TheFacadeFetchesAfterConsentAndAgainOnReturnFromBackground) {
    // The facade has to start without the fixture's object. The component pointer dangles from
    // here on and must not be used again; the counters still work because they listen to static
    // events.
    Engine::Object::DestroyImmediate(component->gameObject());
    GrantAll();
    VELMORA::StartVELMORA();
    ASSERT_TRUE(RunUntil([&] { return succeeded == 1; }, 100000));
    EXPECT_EQ(VELMORA::GetParameter("ads_mediation"), "MP");
    EXPECT_EQ(VELMORA::GetParameter("XpigInterstitialInterval"), "3");
    // Past the interval, so the return from the background leads to a real request and not to an
    // answer from the copy.
    now += 7200;
    Engine::EngineLoop::SendApplicationPause(true);
    Engine::EngineLoop::SendApplicationPause(false);
    ASSERT_TRUE(RunUntil([&] { return succeeded == 2; }, 100000));
    EXPECT_EQ(ServerFetches(), 2u);
}

}  // namespace
