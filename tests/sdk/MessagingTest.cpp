// Push and in-app messaging through their native proxies, and crash reporting: handlers that
// write a report when the process dies, and reports sent to the backend once collection is on.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "SdkFixture.h"
#include "foundation/utility/NativeProxyUtility.h"
#include "platform/CrashReport.h"
#include "platform/CrashReporter.h"
#include "platform/InAppMessagingWrapper.h"
#include "platform/PushMessagingWrapper.h"
#include "sdk/AndroidFirebaseCrashlyticsService.h"
#include "sdk/AndroidFirebaseInAppMessagingService.h"
#include "sdk/AndroidFirebaseMessagingService.h"
#include "sdk/AppsFlyerProvider.h"
#include "support/BackendFixture.h"

// POSIX leaves this declaration to the program. The crash test copies the list to give its child
// the same environment.
extern char** environ;

using namespace Tessaro::HyperCasual;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Fixture for the messaging and crash tests. The wrappers and the crash reporter keep static
// state, so it is reset before each test, and the reporter's once more at the end. Tests that need
// the services found through the framework call StartRegistry; the others create a service
// directly.
class MessagingTest : public SdkTest::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        Platform::PushMessagingWrapper::ResetForTesting();
        Platform::InAppMessagingWrapper::ResetForTesting();
        Platform::CrashReporter::ResetForTesting();
        Platform::ServiceEndpoints::Set(Platform::ServiceEndpoint::CrashReports,
                                        backend.url("/crash-reports"));
    }
    void TearDown() override {
        Platform::CrashReporter::ResetForTesting();
        SdkFixture::TearDown();
    }
    // The framework started with the three services, as the game's registry starts them.
    void StartRegistry() {
        using Talvane::Initialization::MakeServiceInfo;
        ::Core::ResetForTesting(
            {MakeServiceInfo<SdkTest::FakeConsentService, Talvane::Privacy::IConsentService>(
                 "Tests.FakeConsentService"),
             MakeServiceInfo<AndroidFirebaseMessagingService, IFirebaseMessagingService>(
                 "Tessaro.HyperCasual.AndroidFirebaseMessagingService"),
             MakeServiceInfo<AndroidFirebaseInAppMessagingService, IFirebaseInAppMessagingService>(
                 "Tessaro.HyperCasual.AndroidFirebaseInAppMessagingService"),
             MakeServiceInfo<AndroidFirebaseCrashlyticsService, IFirebaseCrashlyticsService>(
                 "Tessaro.HyperCasual.AndroidFirebaseCrashlyticsService")});
        ::Core::Initialize();
    }
    // With no folder yet, the error_code form gives an empty range and not an exception, so a
    // missing folder reads as no reports. The sorting is there because a directory has no order of
    // its own.
    std::vector<fs::path> Reports() {
        std::vector<fs::path> out;
        std::error_code ec;
        for (auto& e : fs::directory_iterator(Platform::CrashReporter::Folder(), ec))
            out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // A file that cannot be parsed comes back as a null value. Looking up a key in it gives null
    // again, so the comparisons in the tests fail without an exception.
    static json ReadReport(const fs::path& file) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        auto report = Platform::CrashReport::Parse(text.str());
        return report ? *report : json();
    }

    BillowTest::BackendFixture backend;
};

// [SECTION] push messaging

TEST_F(MessagingTest, ALaunchFromANotificationGivesItsPrefixedDataAndAnnouncesItOnce) {
    // The message id marks the launch as coming from a notification. Of these extras only the one
    // with the "tessaro." prefix is handed on; "campaign_note" is left out.
    Platform::LaunchIntent::Set(std::nullopt, {{"google.message_id", "0:1700000000%abc"},
                                               {"tessaro.reward", "gems_50"},
                                               {"campaign_note", "not for the game"}});
    AndroidFirebaseMessagingService service;
    int received = 0;
    // The connection ends the subscription with its scope. It is declared after the counter and so
    // destroyed before it, which keeps the handler from touching a dead variable.
    Engine::ScopedConnection c = service.MessageReceived().Add([&] { ++received; });
    service.Fetch();
    EXPECT_TRUE(service.HasData());
    EXPECT_EQ(service.GetData(),
              (std::map<std::string, std::string>{{"tessaro.reward", "gems_50"}}));
    EXPECT_EQ(received, 1);
    service.Fetch();
    EXPECT_EQ(service.GetData().size(), 1u) << "a second fetch fills the data again";
    EXPECT_EQ(received, 1) << "but the same notification is announced once per run";

    // The data is the same but has no message id, and the fetch must also clear what the earlier
    // one had stored.
    Platform::LaunchIntent::Set(std::nullopt, {{"tessaro.reward", "gems_50"}});
    service.Fetch();
    EXPECT_FALSE(service.HasData()) << "extras without a message id are no notification";
    Platform::LaunchIntent::Reset();
    service.Fetch();
    EXPECT_TRUE(log.Count("Intent extras null") > 0);
}

TEST_F(MessagingTest, TheTokenReachesAttributionAndNoLogWhileMessagesArriveByName) {
    StartRegistry();
    auto* messaging = ::Core::GetService<IFirebaseMessagingService>();
    ASSERT_TRUE(messaging);
    EXPECT_TRUE(messaging->IsInitialized()) << "initialised once the token was asked for";
    // Initialisation only asks for the token, which arrives in a later frame. The handlers below
    // have to be connected before RunFrames, or the announcement would be missed.
    EXPECT_FALSE(messaging->PushToken());
    std::vector<std::string> tokens;
    Engine::ScopedConnection c =
        messaging->TokenReceived().Add([&](const std::string& t) { tokens.push_back(t); });
    int messages = 0;
    Engine::ScopedConnection m = messaging->MessageReceived().Add([&] { ++messages; });
    GrantAll();
    VELMORA::StartVELMORA();  // the attribution adapter waits for the token
    RunFrames(2);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(messaging->PushToken(), tokens[0]);
    EXPECT_TRUE(Platform::AttributionSdk::hasUninstallToken());
    EXPECT_EQ(messages, 1) << "the first token of an installation brings a test message";
    EXPECT_EQ(messaging->GetData().at("tessaro.kind"), "welcome");
    EXPECT_EQ(log.Count(tokens[0]), 0u) << "the push token is never logged";
    // Lines may still be buffered. Without the flush the search of the file could succeed merely
    // because the token had not been written yet.
    Engine::EventLog::Flush();
    for (const std::string& line : BillowTest::ReadLines(eventLog))
        EXPECT_EQ(line.find(tokens[0]), std::string::npos) << line;

    // The cases build on each other: only the first carries data, and the two that are not
    // announced must leave it in place. Numbers arrive as text, 3 as "3".
    struct Case {
        const char* json;
        bool announced;
        std::map<std::string, std::string> data;
    } cases[] = {
        {R"({"data":{"tessaro.level":"7","n":3}})", true, {{"tessaro.level", "7"}, {"n", "3"}}},
        {R"({"notification":{}})", false, {{"tessaro.level", "7"}, {"n", "3"}}},
        {"not json", false, {{"tessaro.level", "7"}, {"n", "3"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.json);
        int before = messages;
        Platform::PushMessagingWrapper::SendTestMessage(k.json);
        RunFrames(1);
        EXPECT_EQ(messages - before, k.announced ? 1 : 0);
        EXPECT_EQ(messaging->GetData(), k.data);
    }
    messaging->ClearNotifications();
    EXPECT_EQ(Platform::PushMessagingWrapper::clearCount(), 1);
}

// [SECTION] in-app messaging

TEST_F(MessagingTest, TriggerEventsShowTheTestMessageUnlessSuppressed) {
    StartRegistry();
    auto* inApp = ::Core::GetService<IFirebaseInAppMessagingService>();
    ASSERT_TRUE(inApp && inApp->IsInitialized());
    EXPECT_TRUE(Platform::InAppMessagingWrapper::initialized());
    int received = 0;
    Engine::ScopedConnection c = inApp->MessageReceived().Add([&] { ++received; });
    inApp->TriggerEvent("level_complete");
    RunFrames(1);
    EXPECT_EQ(received, 1);
    EXPECT_EQ(inApp->GetData().at("trigger"), "level_complete");
    EXPECT_EQ(inApp->GetData().at("campaign"), "test");
    inApp->SetMessagesSuppressed(true);
    inApp->TriggerEvent("level_complete");
    RunFrames(1);
    EXPECT_EQ(received, 1);
    // The facade's consent gating switches data collection from the profiling answer.
    Consent(SdkTest::ConsentType::Profiling, SdkTest::ConsentStatus::Denied);
    VELMORA::StartVELMORA();
    EXPECT_EQ(Platform::InAppMessagingWrapper::dataCollectionEnabled(), false);
    // Its proxy going away ends the service.
    int ended = 0;
    // The event and the proxy's name used below are reached through the concrete class.
    auto* service = dynamic_cast<AndroidFirebaseInAppMessagingService*>(inApp);
    Engine::ScopedConnection d = service->Deinitialized.Add([&] { ++ended; });
    // Stands for the loss of the native side: by the next frame the service has to notice it,
    // announce its end once and no longer count as initialised.
    Talvane::Utility::NativeProxyUtility::RemoveNativeProxy(service->proxyObjectName());
    RunFrames(1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(service->IsInitialized());
}

// With only HMS present the three services still report themselves as initialised, so code that
// waits for them can go on. Messaging then yields no token and in-app messaging no message, while
// crash reporting works as usual.
TEST_F(MessagingTest, WithoutTheStoresServicesOnlyCrashReportingCallsTheNativeSide) {
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["FORCE_HMS"] = "True";
    WriteConfiguration(config);
    VELMORA::StartVELMORA();
    // IsHmsOnly remembers its answer, so the cache is dropped after the configuration with
    // FORCE_HMS is loaded and before the services are created.
    AndroidUtils::ResetCache();
    ASSERT_TRUE(AndroidUtils::IsHmsOnly());
    AndroidFirebaseMessagingService messaging;
    AndroidFirebaseInAppMessagingService inApp;
    AndroidFirebaseCrashlyticsService crash;
    for (Talvane::ICoreServiceBase* s :
         std::initializer_list<Talvane::ICoreServiceBase*>{&messaging, &inApp, &crash}) {
        s->Initialize();
        EXPECT_TRUE(s->IsInitialized());
    }
    RunFrames(2);
    EXPECT_FALSE(messaging.PushToken());
    EXPECT_FALSE(Platform::InAppMessagingWrapper::initialized());
    inApp.TriggerEvent("level_complete");
    RunFrames(1);
    EXPECT_FALSE(inApp.HasData());
    // A second start only warns.
    messaging.Initialize();
    EXPECT_GT(log.Count("It's already initialized."), 0u);
    crash.SetUserId("player-7");
    crash.SetCustomKey("tutorial_done", true);
    crash.SetCustomKey("level", 12);
    crash.SetCustomKey("speed", 1.5f);
    // In C++ a string literal converts to bool more readily than to std::string, so without a
    // fitting overload "cool" would be stored as true. The comparison of the custom keys below
    // would show that.
    crash.SetCustomKey("skin", "cool");
    crash.LogException(std::runtime_error("the shop list is empty"));
    // The report is on disk when LogException returns; no frame has to run first.
    ASSERT_EQ(Reports().size(), 1u);
    json report = ReadReport(Reports()[0]);
    EXPECT_EQ(report["kind"], "exception");
    EXPECT_EQ(report["exception"], "std::runtime_error: the shop list is empty");
    EXPECT_EQ(report["user_id"], "player-7");
    EXPECT_EQ(report["custom_keys"],
              (json{{"tutorial_done", true}, {"level", 12}, {"speed", 1.5}, {"skin", "cool"}}))
        << "each value goes with its own type, the boolean as a boolean";
}

// [SECTION] crash reports

// The child's side: a process that sets a few things and dies as BILLOW_CRASH says.
TEST(CrashChild, DISABLED_Die) {
    // Meant to be started by the parent test below, which passes the two variables and enables
    // disabled tests. The DISABLED_ prefix keeps an ordinary run from killing itself, and without
    // the variables the assertion ends the test before anything crashes.
    const char* how = std::getenv("BILLOW_CRASH");
    const char* data = std::getenv("BILLOW_CRASH_DATA");
    ASSERT_TRUE(how && data);
    rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    // This is the parent's data folder, so the report ends up where the parent's Reports() looks.
    Engine::Paths::SetPersistentDataPath(data);
    Platform::CrashReporter::Install();
    Platform::CrashReporter::SetUserId("player-3");
    Platform::CrashReporter::SetCustomKey("level", int64_t(4));
    Engine::Console::Log("the last line before the end");
    std::string mode = how;
    if (mode == "segv") Platform::CrashReporter::CrashTest();
    if (mode == "terminate") std::terminate();
    if (mode == "overflow") {
        // Deep enough to run out of stack; the handler works on a stack of its own.
        std::function<int(int)> down = [&](int n) {
            // Each level takes more than 4096 bytes, so a stack of 8 MiB ends within 2048 levels.
            // The volatile array and the addition after the call keep the recursion from being
            // turned into a loop.
            volatile char pad[4096];
            pad[0] = char(n);
            return down(n + 1) + pad[0];
        };
        std::printf("%d\n", down(0));
    }
    // Reached if the mode is unknown or the crash did not happen. The parent's WIFSIGNALED check
    // reports such a plain exit as a failure.
    std::_Exit(0);
}

// The test binary starts itself as a child, which dies and leaves a report in the shared folder.
// The parent reads it, switches collection on and waits until it is sent and removed. The child
// has to be a process of its own because the signal really ends it.
TEST_F(MessagingTest, AProcessThatDiesLeavesAReportThatTheNextStartSends) {
    struct Case {
        const char* how;
        int signal;
    } cases[] = {{"segv", SIGSEGV}, {"terminate", SIGABRT}, {"overflow", SIGSEGV}};
    std::string exe = fs::read_symlink("/proc/self/exe");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::error_code ec;
        fs::remove_all(Platform::CrashReporter::Folder(), ec);
        std::vector<std::string> env = {std::string("BILLOW_CRASH=") + c.how,
                                        "BILLOW_CRASH_DATA=" + Engine::Paths::persistentDataPath()};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp, argv;
        // The pointers are taken once env is complete: adding a string could move the earlier ones
        // and leave pointers dangling. Both lists end with a null pointer, as posix_spawn
        // requires.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string filter = "--gtest_filter=CrashChild.DISABLED_Die",
                    disabled = "--gtest_also_run_disabled_tests";
        argv = {exe.data(), filter.data(), disabled.data(), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&fa);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        EXPECT_EQ(WTERMSIG(status), c.signal) << "the signal still ends the process";

        ASSERT_EQ(Reports().size(), 1u);
        json report = ReadReport(Reports()[0]);
        EXPECT_EQ(report["kind"], "crash");
        EXPECT_EQ(report["complete"], true);
        EXPECT_EQ(report["signal"]["number"], c.signal);
        EXPECT_EQ(report["build_id"], Platform::CrashReporter::BuildId());
        EXPECT_FALSE(Platform::CrashReporter::BuildId().empty());
        EXPECT_GT(report["stack"].size(), 2u);
        EXPECT_EQ(report["user_id"], "player-3");
        EXPECT_EQ(report["custom_keys"]["level"], 4);
        ASSERT_FALSE(report["log"].empty());
        EXPECT_NE(report["log"].dump().find("the last line before the end"), std::string::npos);

        backend.Reset();
        Platform::CrashReporter::SetCollectionEnabled(true);
        ASSERT_TRUE(RunUntil([&] { return Reports().empty(); }, 600)) << "sent and removed";
        auto received = backend.CrashReports();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0]["signal"]["name"], c.signal == SIGSEGV ? "SIGSEGV" : "SIGABRT");
        EXPECT_EQ(received[0]["build_id"], report["build_id"]);
        // Collection was switched on for this case. The reset lets the next one check its report
        // on disk first and then switch collection on anew.
        Platform::CrashReporter::ResetForTesting();
    }
}

// Follows reports through three stages: kept while the answer is open, sent once it is granted,
// and discarded when collection is switched off.
TEST_F(MessagingTest, ReportsWaitForConsentAndAreGoneWhenItIsDenied) {
    StartRegistry();
    ::Core::GetService<IFirebaseCrashlyticsService>()->LogException(std::logic_error("x"));
    ASSERT_EQ(Reports().size(), 1u);
    RunFrames(30);
    EXPECT_TRUE(backend.CrashReports().empty()) << "nothing is sent before the analytics answer";
    backend.SetFault("crash-reports:status=503,times=1");
    Consent(SdkTest::ConsentType::Analytics, SdkTest::ConsentStatus::Granted);
    VELMORA::StartVELMORA();
    RunUntil([&] { return LogRecords("crash_report_sent").size() == 1; }, 600);
    EXPECT_EQ(Reports().size(), 1u) << "a failed post keeps the report for the next start";
    // The fault was good for one request, so this second attempt, which stands for the next start,
    // gets through and the report is removed.
    Platform::CrashReporter::SendPending();
    ASSERT_TRUE(RunUntil([&] { return Reports().empty(); }, 600));
    EXPECT_EQ(backend.CrashReports().size(), 1u);

    ::Core::GetService<IFirebaseCrashlyticsService>()->LogException(std::logic_error("y"));
    // With collection on, a new report goes out by itself, without a call to SendPending.
    RunUntil([&] { return backend.CrashReports().size() == 2; }, 600);
    Platform::CrashReporter::SetCollectionEnabled(false);
    ::Core::GetService<IFirebaseCrashlyticsService>()->LogException(std::logic_error("z"));
    EXPECT_TRUE(Reports().empty()) << "with collection off nothing is kept";
    EXPECT_EQ(backend.CrashReports().size(), 2u);
}

}  // namespace
