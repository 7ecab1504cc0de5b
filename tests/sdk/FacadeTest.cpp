/*
 * Drives the VELMORA facade from start to destruction: which providers the consent answers let
 * start, which advert adapter is chosen, how long advert start waits, and how file and remote
 * parameters combine. Most tests write a configuration, set consent answers, call StartVELMORA and
 * then step frames, because the start runs on over several frames. The facade, the engine loop,
 * the fake consent statuses and the platform doubles hold static state, so a test that needs
 * several fresh starts resets them itself. The closing tests check the property list parser, the
 * log formatter and the region code conversion without the fixture.
 */
#include <array>

#include "SdkFixture.h"
#include "engine/core/GameObject.h"
#include "engine/io/Resources.h"
#include "sdk/AppsFlyerProvider.h"
#include "sdk/DeviceRegionMechanism.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/IAdsProvider.h"
#include "sdk/IBannerMechanism.h"
#include "sdk/IInterstitialMechanism.h"
#include "sdk/Log.h"
#include "sdk/PropertyList.h"

using namespace Tessaro::HyperCasual;
using SdkTest::ConsentStatus;
using SdkTest::ConsentType;

namespace {

class FacadeTest : public SdkTest::SdkFixture {};

// Every combination of the four answers the gating reads, each started fresh.
TEST_F(FacadeTest, ProvidersStartExactlyWhenTheConsentAnswersAllowThem) {
    // Three statuses in four nested loops give 3 x 3 x 3 x 3 = 81 starts. Unknown is kept apart
    // from Denied because several checks below ask only whether an answer exists.
    const std::array<ConsentStatus, 3> all = {ConsentStatus::Unknown, ConsentStatus::Granted,
                                              ConsentStatus::Denied};
    for (ConsentStatus privacy : all)
        for (ConsentStatus analytics : all)
            for (ConsentStatus profiling : all)
                for (ConsentStatus idfa : all) {
                    // All 81 runs share the same assertion lines, so the trace is what tells a
                    // failing combination from the others.
                    SCOPED_TRACE("privacy " + Talvane::Privacy::ToString(privacy) + ", analytics " +
                                 Talvane::Privacy::ToString(analytics) + ", profiling " +
                                 Talvane::Privacy::ToString(profiling) + ", idfa " +
                                 Talvane::Privacy::ToString(idfa));
                    // A second StartVELMORA keeps the existing instance, so without this reset
                    // later passes would still look at the facade from the first. The remote
                    // configuration and the social SDK are reset for the same reason: initCalls()
                    // is expected to be 1 in each pass, not a running total.
                    VELMORA::ResetForTesting();
                    Engine::EngineLoop::Reset();
                    Engine::SceneManager::CreateScene("Test");
                    FirebaseRemoteConfig::ResetForTesting();
                    Platform::SocialSdk::ResetForTesting();
                    // Assigning the whole set drops the answers of the previous pass. It must
                    // happen before StartVELMORA so that the start already sees these statuses.
                    SdkTest::FakeConsentService::statuses = {
                        {ConsentType::PrivacyPolicy, privacy},
                        {ConsentType::Analytics, analytics},
                        {ConsentType::Profiling, profiling},
                        {ConsentType::AdvertisingIdentifier, idfa}};
                    VELMORA::StartVELMORA();
                    // Enough frames for the start to run its course, so that a missing provider
                    // below means it was held back and not that it was merely still on its way.
                    RunFrames(10);
                    VELMORA* v = VELMORA::Instance();
                    ASSERT_TRUE(v);
                    // Denied counts as an answer. With analytics Denied, attribution, remote
                    // configuration and adverts all start, and the AppsFlyer provider exists with
                    // hasGdprConsent false; with Unknown none of them start.
                    bool answered = analytics != ConsentStatus::Unknown;
                    AppsFlyerProvider* af = v->GetAppsFlyer();
                    EXPECT_EQ(af != nullptr, answered);
                    // The expectation above does not end the test on failure, and a null provider
                    // is the correct result for an Unknown answer, so the pointer has to be
                    // checked before use.
                    if (af) {
                        EXPECT_EQ(af->hasGdprConsent, analytics == ConsentStatus::Granted);
                    }
                    EXPECT_EQ(FirebaseRemoteConfig::FirebaseConfigInitialized(), answered);
                    EXPECT_EQ(v->fConsent, answered);
                    // In-app messaging follows the profiling answer alone, whatever analytics
                    // says, and a refusal sets this flag just as a grant does.
                    EXPECT_EQ(v->fiamConsent, profiling != ConsentStatus::Unknown);
                    EXPECT_TRUE(v->GetBannerMechanism())
                        << "the banner mechanism starts regardless";
                    EXPECT_EQ(Platform::SocialSdk::initCalls(), 1)
                        << "the social SDK starts regardless";
                    // Here only a grant counts: both Unknown and Denied must leave the options
                    // unset.
                    EXPECT_EQ(Platform::SocialSdk::dataProcessingOptions().has_value(),
                              privacy == ConsentStatus::Granted);
                    // Keeps three outcomes apart: Unknown expects that the flag was never set,
                    // Granted expects true, and Denied expects an explicit false.
                    std::optional<bool> tracking;
                    if (idfa != ConsentStatus::Unknown) tracking = idfa == ConsentStatus::Granted;
                    EXPECT_EQ(Platform::SocialSdk::advertiserTrackingEnabled(), tracking);
                    EXPECT_EQ(v->AdsProvider() != nullptr, answered);
                    EXPECT_EQ(VELMORA::InitializationComplete(), answered);
                }
}

// Starts without an analytics answer and then delivers the answers one by one, to show that the
// running facade picks them up without a second StartVELMORA.
TEST_F(FacadeTest, AnAnswerGivenLaterStartsWhatWaitedForIt) {
    VELMORA::StartVELMORA();
    RunFrames(5);
    VELMORA* v = VELMORA::Instance();
    ASSERT_FALSE(v->GetAppsFlyer());
    int starts = 0;
    // Subscribed before the first answer arrives so that no start event is missed. The handler
    // writes to a local counter, so the connection is declared after it and goes away first.
    Engine::ScopedConnection c = VELMORA::InitializationStartEvent.Add([&] { ++starts; });
    Consent(ConsentType::Analytics, ConsentStatus::Denied);
    Consent(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
    RunUntil([&] { return v->AdsProvider() != nullptr; });
    ASSERT_TRUE(v->AdsProvider());
    // Given only once adverts are up. This puts in_app_messaging last in the list below and shows
    // that a further answer does not raise the start event again.
    Consent(ConsentType::Profiling, ConsentStatus::Granted);
    RunFrames(5);
    EXPECT_EQ(starts, 1) << "advert start happens once";
    EXPECT_TRUE(v->fiamConsent);
    auto starts_logged = LogRecords("sdk_provider_start");
    std::vector<std::string> providers;
    for (auto& r : starts_logged) providers.push_back(r["provider"]);
    // The order matters as well as the names: social waits for no answer, the next four follow the
    // analytics answer, and in_app_messaging follows the profiling one.
    EXPECT_EQ(providers, (std::vector<std::string>{"social", "attribution", "crash_reporting",
                                                   "remote_config", "ads", "in_app_messaging"}));
    EXPECT_EQ(starts_logged[1]["consent"]["analytics"], "Denied");
}

// One row of the adapter table. For remoteTag, nullptr and "" differ: nullptr delivers no remote
// document at all, while "" delivers one whose tag is empty.
struct ChoiceCase {
    const char* name;
    const char* fileTag;    // "ads_mediation" in the file; nullptr: absent
    const char* remoteTag;  // in the remote configuration; nullptr: none
    const char* package;
    const char* adapterObject;  // the object the adapter lives on; "" for the plain service
    const char* mediationSent;  // what the attribution SDK is told
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

class AdapterChoiceTest : public SdkTest::SdkFixture,
                          public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(AdapterChoiceTest, TheAdvertTagAndTheStorefrontChooseTheAdapter) {
    const ChoiceCase& c = GetParam();
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    // Removed first so that a row with a null fileTag really tests an absent key, whatever the
    // base configuration holds.
    config.erase("ads_mediation");
    if (c.fileTag) config["ads_mediation"] = c.fileTag;
    WriteConfiguration(config);
    Engine::Application::SetIdentifier(c.package);
    if (c.remoteTag) {
        // A remote document that says so, delivered before adverts start.
        SdkTest::FakeConsentService::statuses[ConsentType::Analytics] = ConsentStatus::Unknown;
        // Analytics is still Unknown, which holds back both the remote configuration and the
        // adverts. That opens a gap in which the document can be delivered before an adapter is
        // chosen.
        VELMORA::StartVELMORA();
        RunFrames(2);
        Consent(ConsentType::PrivacyPolicy, ConsentStatus::Granted);
        auto* go = Engine::GameObject::Find(FirebaseRemoteConfig::kObjectName);
        // Shows that the remote configuration has not started yet, so the grant on the next line
        // is what creates it.
        ASSERT_FALSE(go);
        Consent(ConsentType::Analytics, ConsentStatus::Granted);
        // The instance must exist as soon as the answer is given, with no frame in between. The
        // document is then handed over before RunUntil steps the first frame, so its tag is there
        // when the adapter is chosen.
        ASSERT_TRUE(FirebaseRemoteConfig::instance());
        FirebaseRemoteConfig::instance()->ConfigJsonReceiver(
            nlohmann::json{{"ads_mediation", c.remoteTag}}.dump());
        RunUntil([] { return VELMORA::Instance()->AdsProvider() != nullptr; });
    } else {
        StartWithAdverts();
    }
    VELMORA* v = VELMORA::Instance();
    ASSERT_TRUE(v->AdsProvider());
    // An empty name marks the plain service, which is recognised by the absence of both adapter
    // objects.
    if (*c.adapterObject) {
        Engine::GameObject* go = Engine::GameObject::Find(c.adapterObject);
        ASSERT_TRUE(go);
        // Expects the adapter to be the component added last to its object. The cast gives null
        // for a component that is not a provider, and null cannot equal the provider asserted
        // above.
        EXPECT_EQ(dynamic_cast<IAdsProvider*>(go->components().back().get()), v->AdsProvider());
    } else {
        EXPECT_FALSE(Engine::GameObject::Find("MoPubProvider"));
        EXPECT_FALSE(Engine::GameObject::Find("IronSourceProvider"));
    }
    // The attribution SDK is told the tag, not the adapter in use: the OtherTag row runs on
    // IronSourceProvider but reports "XY", and with no tag anywhere "IS" is reported.
    EXPECT_EQ(Platform::AttributionSdk::additionalData()["mediation"], c.mediationSent);
}

// In these rows only the exact text "MP" selects MoPubProvider, and other tags or none fall to
// IronSourceProvider. A remote tag replaces the file's unless it is empty. A package ending in
// ".huawei" gets the plain service whatever the tag, while "org.billow.huawei.runner" has the word
// in the middle and so still follows its tag.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdapterChoiceTest,
    ::testing::Values(
        ChoiceCase{"FileMP", "MP", nullptr, "org.billow.runner", "MoPubProvider", "MP"},
        ChoiceCase{"AbsentEverywhere", nullptr, nullptr, "org.billow.runner", "IronSourceProvider",
                   "IS"},
        ChoiceCase{"OtherTag", "XY", nullptr, "org.billow.runner", "IronSourceProvider", "XY"},
        ChoiceCase{"LowerCaseIsNotMP", "mp", nullptr, "org.billow.runner", "IronSourceProvider",
                   "mp"},
        ChoiceCase{"RemoteWins", "IS", "MP", "org.billow.runner", "MoPubProvider", "MP"},
        ChoiceCase{"EmptyRemoteKeepsFile", "MP", "", "org.billow.runner", "MoPubProvider", "MP"},
        ChoiceCase{"StorefrontWinsOverTag", "MP", nullptr, "org.billow.runner.huawei", "", "MP"},
        ChoiceCase{"SuffixMustEndThePackage", "MP", nullptr, "org.billow.huawei.runner",
                   "MoPubProvider", "MP"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FacadeTest, WithAdvertsSwitchedOffOnlyRewardedVideosWork) {
    IAdsProvider* p = StartWithAdverts();
    ASSERT_TRUE(p);
    // Both formats must be loaded before adverts are switched off. Otherwise the refusal checked
    // below could simply mean that no interstitial had arrived yet.
    RunUntil([] {
        return VELMORA::IsRewardedReady("General") &&
               VELMORA::Instance()->GetInterstitialMechanism()->IsInterstitialReady("General");
    });
    ASSERT_TRUE(VELMORA::IsInterstitialReady("General"));
    // The argument decides whether the choice is stored: false affects this run only and leaves
    // VELMORA_NO_ADS at 0, true also writes 1.
    VELMORA::DisableAds(false);
    SdkTest::EventRecorder r;
    r.Watch(p->InterstitialDisplayEvent, "interstitial");
    r.Watch(p->BannerShowEvent, "banner");
    r.Watch(VELMORA::VideoSuccessEvent, "video success");
    EXPECT_FALSE(VELMORA::IsInterstitialReady("General")) << "a show would be dropped";
    VELMORA::ShowInterstitial("General");
    VELMORA::ShowBanner();
    VELMORA::StartCachingInterstitial();
    EXPECT_TRUE(VELMORA::IsRewardedReady("General"));
    VELMORA::ShowRewarded("General");
    // Gives the rewarded video time to finish, and gives an interstitial or banner that was
    // wrongly let through time to raise its event. Comparing the whole list then proves both the
    // success and the absence of the others.
    RunSeconds(6);
    EXPECT_EQ(r.fired, (std::vector<std::string>{"video success"}));
    EXPECT_EQ(Engine::Settings::GetInt("VELMORA_NO_ADS", 0), 0) << "not for later launches";
    VELMORA::DisableAds(true);
    EXPECT_EQ(Engine::Settings::GetInt("VELMORA_NO_ADS", 0), 1);
}

TEST_F(FacadeTest, StartsOnceAndNeverAgainAfterItsObjectIsDestroyed) {
    VELMORA::StartVELMORA();
    VELMORA* first = VELMORA::Instance();
    VELMORA::StartVELMORA();
    EXPECT_EQ(VELMORA::Instance(), first);
    // The start stores 0 for the next launch, while isFirstSession keeps the answer for this one,
    // so the two must disagree here.
    EXPECT_EQ(Engine::Settings::GetInt("VELMORA_FIRST_SESSION", 1), 0);
    EXPECT_TRUE(first->isFirstSession);
    // Destruction takes effect within the call, so Instance() is null without a frame being run.
    // The facade remembers that it was destroyed: the next start creates nothing, and parameter
    // reads must cope with the missing instance by returning an empty text.
    Engine::Object::DestroyImmediate(first->gameObject());
    EXPECT_EQ(VELMORA::Instance(), nullptr);
    VELMORA::StartVELMORA();
    EXPECT_EQ(VELMORA::Instance(), nullptr);
    EXPECT_EQ(VELMORA::GetLocalParameter("appId"), "");
}

TEST_F(FacadeTest, NotStartedWhileTheGameIsNotRunning) {
    Engine::Application::SetPlaying(false);
    // Playing is off only during this call. The object is looked up by name because that also
    // notices one left in the scene without being registered as the instance.
    VELMORA::StartVELMORA();
    Engine::Application::SetPlaying(true);
    EXPECT_FALSE(Engine::GameObject::Find("VELMORA"));
}

// One row of the wait table. expectedWait is checked even when expectedAnswer is false, because
// ShouldWaitBeforeIS fills its output in both cases.
struct WaitCase {
    const char* name;
    bool firstSession;
    const char* waitForDeeplink;  // nullptr: absent
    const char* waitTime;
    bool expectedAnswer;
    float expectedWait;
};
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}
class DeeplinkWaitTest : public SdkTest::SdkFixture,
                         public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DeeplinkWaitTest, WaitsOnlyOnTheFirstLaunchWhenTheFileAsks) {
    const WaitCase& c = GetParam();
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    if (c.waitForDeeplink) config["wait_for_deeplink"] = c.waitForDeeplink;
    if (c.waitTime) config["deepling_wait_time"] = c.waitTime;
    WriteConfiguration(config);
    // A stored 0 is what an earlier start leaves behind, so this turns the coming start into a
    // later launch. It has to be written before StartVELMORA, which overwrites the setting.
    if (!c.firstSession) Engine::Settings::SetInt("VELMORA_FIRST_SESSION", 0);
    VELMORA::StartVELMORA();
    // No row expects -1, so a call that left the output untouched would fail.
    float wait = -1;
    EXPECT_EQ(VELMORA::Instance()->ShouldWaitBeforeIS(wait), c.expectedAnswer);
    EXPECT_FLOAT_EQ(wait, c.expectedWait);
}

// Only the exact text "TRUE" on a first launch asks for a wait. The time falls back to 6 when it
// is missing, not a number or negative, so "-4" and "soon" both give 6 while "2.5" is taken as it
// stands. When no wait is asked for, the given "3" is ignored and 6 is reported.
INSTANTIATE_TEST_SUITE_P(Cases, DeeplinkWaitTest,
                         ::testing::Values(WaitCase{"LaterLaunch", false, "TRUE", "3", false, 6},
                                           WaitCase{"NoKey", true, nullptr, "3", false, 6},
                                           WaitCase{"LowerCaseTrue", true, "true", "3", false, 6},
                                           WaitCase{"DefaultSix", true, "TRUE", nullptr, true, 6},
                                           WaitCase{"GivenTime", true, "TRUE", "2.5", true, 2.5f},
                                           WaitCase{"Unparsable", true, "TRUE", "soon", true, 6},
                                           WaitCase{"Negative", true, "TRUE", "-4", true, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FacadeTest, AdvertStartWaitsForTheDeeplinkDelayInRealTime) {
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["wait_for_deeplink"] = "TRUE";
    config["deepling_wait_time"] = "2";
    WriteConfiguration(config);
    GrantAll();
    Engine::Time::SetTimeScale(0);  // a rewarded video elsewhere must not hold the wait
    VELMORA::StartVELMORA();
    // 1.5 seconds is short of the configured 2, and the further second makes 2.5, leaving half a
    // second for the start itself. Game time stands still throughout, so a wait counted in scaled
    // time would never end.
    RunSeconds(1.5);
    EXPECT_FALSE(VELMORA::InitializationComplete());
    RunSeconds(1);
    EXPECT_TRUE(VELMORA::InitializationComplete());
    // The time scale is static engine state, so it is put back for whatever runs next.
    Engine::Time::SetTimeScale(1);
}

TEST_F(FacadeTest, WaitingForTheRemoteConfigurationEndsWithItsFetchOrItsTimeLimit) {
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["initialize_after_remote_config"] = "TRUE";
    WriteConfiguration(config);
    GrantAll();
    // No document address: the fetch fails and releases the adverts.
    VELMORA::StartVELMORA();
    RunUntil([] { return VELMORA::InitializationComplete(); }, 120);
    EXPECT_TRUE(VELMORA::InitializationComplete());
    // Fetched and ready are separate: a failed fetch counts as finished, which is enough to
    // release the adverts, but it never makes the values ready.
    EXPECT_TRUE(FirebaseRemoteConfig::FirebaseConfigFetched());
    EXPECT_FALSE(FirebaseRemoteConfig::FirebaseConfigReady());
}

TEST_F(FacadeTest, WaitingForARemoteConfigurationThatNeverAnswersHasATimeLimit) {
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["initialize_after_remote_config"] = "TRUE";
    config["FORCE_HMS"] = "TRUE";  // nothing is asked of the wrapper: no callback will come
    WriteConfiguration(config);
    GrantAll();
    VELMORA::StartVELMORA();
    // The skipped fetch is announced as failed, which releases the adverts.
    RunUntil([] { return VELMORA::InitializationComplete(); }, 120);
    EXPECT_TRUE(VELMORA::InitializationComplete());
    auto values = LogRecords("remote_config_values");
    // Asserted rather than expected, because the next line indexes the first record. The reason
    // tells a skipped fetch from one that was tried and failed.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0]["reason"], "no store services");
}

TEST_F(FacadeTest, ParametersReadTheRemoteValueUnlessItIsEmpty) {
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["only_file"] = "file";
    config["both"] = "file";
    config["hidden"] = "file";
    WriteConfiguration(config);
    GrantAll();
    VELMORA::StartVELMORA();
    RunFrames(2);
    ASSERT_TRUE(FirebaseRemoteConfig::instance());
    // Covers an override, a key present but empty, and a number where the others are texts; the 7
    // must come back as the text "7".
    FirebaseRemoteConfig::instance()->ConfigJsonReceiver(
        R"({"both": "remote", "hidden": "", "only_remote": 7})");
    // Lists what each source returns alone and what the merged read returns. For "hidden" the
    // remote text is empty, so the merged read gives "file"; for "both" it gives "remote".
    struct Case {
        const char* key;
        const char* local;
        const char* remote;
        const char* parameter;
    };
    for (const Case& c :
         {Case{"only_file", "file", "", "file"}, Case{"both", "file", "remote", "remote"},
          Case{"hidden", "file", "", "file"}, Case{"only_remote", "", "7", "7"},
          Case{"neither", "", "", ""}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(VELMORA::GetLocalParameter(c.key), c.local);
        EXPECT_EQ(VELMORA::GetRemoteParameter(c.key), c.remote);
        EXPECT_EQ(VELMORA::GetParameter(c.key), c.parameter);
    }
    EXPECT_EQ(VELMORA::GetAppId(), "org.billow.test");
}

TEST_F(FacadeTest, ABrokenOrMissingConfigurationFileLeavesEveryParameterEmpty) {
    // The empty text stands for a missing file, the second is no property list at all, and the
    // third is well formed but has an array at its root instead of a dictionary.
    for (const char* text :
         {"", "not a property list", "<plist><array><string>x</string></array></plist>"}) {
        SCOPED_TRACE(text);
        VELMORA::ResetForTesting();
        auto path =
            std::filesystem::path(root) / "content/Resources/Android/AndroidConfiguration.plist";
        if (*text)
            std::ofstream(path, std::ios::binary) << text;
        else
            std::filesystem::remove(path);
        // The file must be changed before this call, since the configuration is loaded during the
        // start. A bad file still yields an instance, only one without a configuration.
        VELMORA::StartVELMORA();
        ASSERT_TRUE(VELMORA::Instance());
        EXPECT_FALSE(VELMORA::Instance()->configuration.has_value());
        EXPECT_EQ(VELMORA::GetLocalParameter("appId"), "");
        VELMORA::ResetForTesting();
    }
}

TEST(PropertyListTest, ReadsTextsAndDescribesEveryValueThatIsNotOne) {
    std::vector<std::string> problems;
    auto dict = PropertyList::Parse(
        "<plist><dict><key>flag</key><string>TRUE</string><key>bool</key><true/>"
        "<key>n</key><integer>-3</integer><key>r</key><real>2.5</real>"
        "<key>nested</key><dict/><key>list</key><array/></dict></plist>",
        &problems);
    ASSERT_TRUE(dict);
    // Every key survives: the boolean and the numbers are turned into text, while the nested
    // dictionary and the array become empty texts.
    EXPECT_EQ(*dict, (PropertyList::Dictionary{{"flag", "TRUE"},
                                               {"bool", "True"},
                                               {"n", "-3"},
                                               {"r", "2.5"},
                                               {"nested", ""},
                                               {"list", ""}}));
    EXPECT_EQ(problems.size(), 3u);
    // Cut inside the closing tag: libplist still reads the dictionary, which is kept, but the
    // damage is reported.
    problems.clear();
    dict =
        PropertyList::Parse("<plist><dict><key>a</key><string>b</string></dict>\n</pli", &problems);
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->at("a"), "b");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cut short"), std::string::npos);
    problems.clear();
    // Line breaks after the closing tag are not damage, and an empty dictionary is a result,
    // unlike the missing one expected from the inputs below.
    ASSERT_TRUE(PropertyList::Parse("<plist><dict/></plist>\n\n", &problems));
    EXPECT_TRUE(problems.empty());
    for (const char* bad :
         {"", "<plist>", "<plist><string>x</string></plist>", "bplist00garbage"}) {
        SCOPED_TRACE(std::string(bad));
        problems.clear();
        // Input that yields no dictionary must give exactly one description, even when the XML is
        // well formed and only its root is of the wrong kind.
        EXPECT_FALSE(PropertyList::Parse(bad, &problems));
        EXPECT_EQ(problems.size(), 1u);
    }
}

TEST(ServiceLogTest, FillsNumberedPlaceholders) {
    struct Case {
        const char* format;
        std::vector<std::string> args;
        const char* expected;
    };
    // Indexes count from zero, may repeat and may have two digits: "{10}" picks the eleventh
    // argument. An index with no argument, and braces that hold no number or are never closed,
    // stay in the text unchanged.
    for (const Case& c :
         {Case{"{0}::Initialize", {"HuaweiAdsService"}, "HuaweiAdsService::Initialize"},
          Case{"{1} {0} {1}", {"a", "b"}, "b a b"}, Case{"{2} stays", {"a"}, "{2} stays"},
          Case{"{x} {} {", {"a"}, "{x} {} {"},
          Case{"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"}}) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Utils::Log::Format(c.format, c.args), c.expected);
    }
}

TEST(DeviceRegionTest, ThreeLetterCodesBecomeTwoLetterOnesAndUnknownOnesUS) {
    // Letter case is ignored, so "deu" and "DEU" both give "DE". An empty text or a code that
    // already has two letters is not recognised and gives "US", even for "DE".
    for (auto [in, out] : std::vector<std::pair<const char*, const char*>>{{"DEU", "DE"},
                                                                           {"deu", "DE"},
                                                                           {"SCG", "CS"},
                                                                           {"TAJ", "TJ"},
                                                                           {"USA", "US"},
                                                                           {"ZWE", "ZW"},
                                                                           {"AFG", "AF"},
                                                                           {"ATA", "US"},
                                                                           {"", "US"},
                                                                           {"DE", "US"}}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(DeviceRegionMechanism::ConvertISO3ToISO2(in), out);
    }
}

}  // namespace
