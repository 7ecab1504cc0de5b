// Attribution: the adapter's handling of conversion data, the attribution SDK stand-in driven
// by the launch link, and the conversion reporter's first-day state and value.

#include <cmath>

#include "SdkFixture.h"
#include "engine/core/GameObject.h"
#include "sdk/AppsFlyerProvider.h"
#include "sdk/ConversionReporter.h"

using namespace Tessaro::HyperCasual;
using nlohmann::json;

namespace {

// This is 80000 seconds after midnight, so times earlier on the same day can be derived from it.
constexpr int64_t kNow = 1700000000;  // 2023-11-14 22:13:20 UTC
constexpr int64_t kDay = 86400;

class AttributionTest : public SdkTest::SdkFixture {
protected:
    // The clock is pinned after the base set-up, and each test starts at kNow until it sets
    // another time.
    void SetUp() override {
        SdkFixture::SetUp();
        UtcClock::SetForTesting(kNow);
    }
    // The object must carry this name because messages are delivered by object name. The component
    // belongs to its game object and goes away with it.
    AppsFlyerProvider* MakeProvider() {
        auto* go = Engine::GameObject::Create(AppsFlyerProvider::kObjectName);
        return go->AddComponent<AppsFlyerProvider>();
    }
    static std::string Property(const std::string& name) {
        auto p = Platform::AnalyticsWrapper::userProperties();
        auto it = p.find(name);
        return it == p.end() ? "<none>" : it->second;
    }
    // Turns Unix seconds into ticks by adding the epoch's offset, then into the text form the
    // reporter itself stores.
    static std::string StoredTicks(int64_t unixSeconds) {
        return ConversionReporter::ToStored(UtcClock::kUnixEpochTicks +
                                            unixSeconds * UtcClock::kTicksPerSecond);
    }
};

TEST_F(AttributionTest, ConversionDataRecordTheInstallationsSource) {
    // Only the status "Non-organic" together with a media source names that source; another
    // status, or a missing source, counts as organic. Without a status no network is recorded, yet
    // the campaign still is. A failure sets the property to "unknown" but stores nothing.
    struct Case {
        const char* name;
        const char* method;
        std::string argument;
        const char* adNetwork;  // user property; "<none>" when not set
        const char* stored;     // "VELMORA_ad_source"; "" when not stored
        const char* campaign;
    } cases[] = {
        {"non-organic", "onConversionDataSuccess",
         R"({"af_status":"Non-organic","media_source":"spring_mail","campaign":"launch"})",
         "spring_mail", "spring_mail", "launch"},
        {"organic", "onConversionDataSuccess", R"({"af_status":"Organic"})", "organic", "organic",
         "<none>"},
        {"other status", "onConversionDataSuccess",
         R"({"af_status":"Restricted","media_source":"x"})", "organic", "organic", "<none>"},
        {"non-organic without source", "onConversionDataSuccess",
         R"({"af_status":"Non-organic","campaign":"c"})", "organic", "organic", "c"},
        {"no status", "onConversionDataSuccess", R"({"campaign":"c2","media_source":"m"})",
         "<none>", "", "c2"},
        {"not an object", "onConversionDataSuccess", "[1, 2", "<none>", "", "<none>"},
        {"failure", "onConversionDataFail", "server error", "unknown", "", "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::AnalyticsWrapper::ResetForTesting();
        // Removed in each pass, or a case that expects no stored source would find the one from
        // the case before.
        Engine::Settings::DeleteKey(AppsFlyerProvider::kAdSourceKey);
        AppsFlyerProvider* p = MakeProvider();
        int fired = 0;
        Engine::ScopedConnection watch = p->ReceivedConversionData.Add([&] { ++fired; });
        ASSERT_TRUE(
            Engine::Messages::Deliver(AppsFlyerProvider::kObjectName, c.method, c.argument));
        // Failures and unreadable data count as an answer too and fire the event once, so whoever
        // waits for the data is released in each case.
        EXPECT_TRUE(p->HasConversionData());
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(Property("ad_network"), c.adNetwork);
        EXPECT_EQ(Property("campaign"), c.campaign);
        EXPECT_EQ(Engine::Settings::GetString(AppsFlyerProvider::kAdSourceKey), c.stored);
        // Destroyed at once, so the next delivery by name cannot reach this provider instead of
        // the new one.
        Engine::Object::DestroyImmediate(p->gameObject());
    }
}

TEST_F(AttributionTest, TheLaunchLinkAttributesTheInstallationAndLateDataOverwriteTheTimeout) {
    // Both ways of writing a space, "%20" and "+", have to come out as a space in the properties
    // checked at the end.
    Platform::LaunchIntent::Set("billow://promo?pid=spring%20mail&c=launch+week", {});
    // The stand-in answers after 12 s, past the adapter's 10-second limit.
    Platform::AttributionSdk::SetBehaviour({.conversionDelaySeconds = 12});
    GrantAll();
    VELMORA::StartVELMORA();
    AppsFlyerProvider* p = VELMORA::Instance()->GetAppsFlyer();
    ASSERT_TRUE(p);
    EXPECT_FALSE(Platform::AttributionSdk::customerUserId())
        << "the app-instance id had not arrived when the adapter started";
    int fired = 0;
    Engine::ScopedConnection watch = p->ReceivedConversionData.Add([&] { ++fired; });
    // The steps add up to 9.9, 10.1 and at least 12.2 seconds: just before the adapter's limit,
    // just after it, and after the late answer.
    RunSeconds(9.9);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(VELMORA::Instance()->AdsProvider());
    RunSeconds(0.2);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(Property("ad_network"), "unknown");
    EXPECT_TRUE(RunUntil([] { return VELMORA::Instance()->AdsProvider() != nullptr; }))
        << "the time-out releases the adverts";
    RunSeconds(2.1);
    // The event fires a second time for the late data, so listeners must cope with being called
    // twice. The real source then replaces "unknown".
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(Property("ad_network"), "spring mail");
    EXPECT_EQ(Property("campaign"), "launch week");
    EXPECT_EQ(Engine::Settings::GetString(AppsFlyerProvider::kAdSourceKey), "spring mail");
    auto opened = LogRecords("attribution_app_open");
    ASSERT_EQ(opened.size(), 1u);
    // The record keeps the link as it was launched, still encoded, unlike the decoded properties.
    EXPECT_EQ(json::parse(opened[0]["data"].get<std::string>())["link"],
              "billow://promo?pid=spring%20mail&c=launch+week");
}

TEST_F(AttributionTest, TheAppInstanceIdBecomesTheCustomerIdWhenItCameFirst) {
    SdkTest::Settings config = SdkTest::BaseConfiguration();
    config["AppsFlyer_devKey"] = "dev-secret-9f3c";
    WriteConfiguration(config);
    VELMORA::StartVELMORA();
    RunFrames(2);  // the analytics wrapper answers the app-instance id request
    ASSERT_FALSE(FirebaseManager::AppInstanceId().empty());
    // The order matters: the consent comes only after the app-instance id has arrived, so the
    // attribution adapter finds the id when it starts. In the test above it came too late and no
    // customer id was set.
    Consent(SdkTest::ConsentType::Analytics, SdkTest::ConsentStatus::Granted);
    ASSERT_TRUE(VELMORA::Instance()->GetAppsFlyer());
    EXPECT_EQ(Platform::AttributionSdk::customerUserId(), FirebaseManager::AppInstanceId());
    EXPECT_TRUE(Platform::AttributionSdk::started());
    EXPECT_EQ(Platform::AttributionSdk::devKey(), "dev-secret-9f3c");
    EXPECT_EQ(log.Count("dev-secret-9f3c"), 0u) << "the developer key is not logged";
    // Lines still held in a buffer would be missing from the file, and the search below would pass
    // without having seen them.
    Engine::EventLog::Flush();
    for (const std::string& line : BillowTest::ReadLines(eventLog))
        EXPECT_EQ(line.find("dev-secret-9f3c"), std::string::npos) << line;
}

// [SECTION] conversion reporter

TEST(ConversionValue, RevenueBandsRoundHalvesToEven) {
    // The steps get coarser as revenue grows: the first 0.1 covers the values up to 10, the range
    // up to 0.9 those up to 50, and 61 is the highest. Negative revenue and NaN give 0.
    struct Case {
        float revenue;
        int value;
    } cases[] = {
        {-1.0f, 0},  {NAN, 0},    {0.0f, 0},  {0.05f, 5},  {0.1f, 10},
        {0.11f, 11}, {0.5f, 30},  {0.9f, 50}, {0.95f, 50}, {1.25f, 53},
        {1.5f, 56},  {1.75f, 59}, {1.9f, 60}, {1.95f, 61}, {100.0f, 61},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.revenue);
        EXPECT_EQ(ConversionReporter::GetConversionValue(c.revenue), c.value);
    }
}

TEST_F(AttributionTest, DayZeroComesFromTheStoredFirstStartInUniversalTime) {
    // Cutting off the remainder of the day gives 00:00 in universal time: 1700000000 - 80000 =
    // 1699920000.
    int64_t midnight = kNow - kNow % kDay;
    // Plain ticks without kind bits, for the cases that add their own. The local kind sets the top
    // bit, so its stored text is a negative number that still has to be read as today.
    auto ticks = [](int64_t s) {
        return UtcClock::kUnixEpochTicks + s * UtcClock::kTicksPerSecond;
    };
    // Calendar dates decide, not elapsed time: a start one minute before midnight is no longer day
    // zero two minutes later. Stored text that cannot be read as a date also means it is not day
    // zero, rather than a new first start.
    struct Case {
        const char* name;
        std::optional<std::string> stored;  // none: the first start is now
        int64_t now;
        bool day0;
    } cases[] = {
        {"first start", std::nullopt, kNow, true},
        {"earlier today", StoredTicks(midnight + 1), kNow, true},
        {"a minute before midnight", StoredTicks(midnight - 60), midnight + 60, false},
        {"yesterday", StoredTicks(kNow - kDay), kNow, false},
        // A local time stored by its universal ticks with the local kind bits.
        {"local kind", std::to_string(ticks(midnight + 5) | (int64_t(2) << 62)), kNow, true},
        {"not a number", "tomorrow", kNow, false},
        {"out of range", std::to_string(int64_t(3200000000000000000LL) | (int64_t(1) << 62)), kNow,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored)
            Engine::Settings::SetString(ConversionReporter::kFirstStartDateKey, *c.stored);
        else
            Engine::Settings::DeleteKey(ConversionReporter::kFirstStartDateKey);
        // Set before the reporter is built, since a missing first start is filled in with the
        // current time.
        UtcClock::SetForTesting(c.now);
        ConversionReporter reporter;
        // Each pass builds a new reporter after the last one was destroyed, and Instance must
        // follow to the new one.
        EXPECT_EQ(ConversionReporter::Instance(), &reporter);
        EXPECT_EQ(reporter.IsDay0(), c.day0);
        // With nothing stored, the reporter writes the first start itself, in the form that later
        // runs read.
        if (!c.stored) {
            EXPECT_EQ(Engine::Settings::GetString(ConversionReporter::kFirstStartDateKey),
                      StoredTicks(c.now));
            EXPECT_EQ(ConversionReporter::FormatTicks(*reporter.firstStartDate),
                      "2023-11-14 22:13:20Z");
        }
    }
}

TEST_F(AttributionTest, AFirstDayPurchaseStopsConversionValuesAndLaterOnesChangeNothing) {
    ConversionReporter reporter;
    reporter.UpdateConversionValue(0.5f);
    EXPECT_EQ(reporter.lastConversionValue(), 30);
    reporter.IapPurchased();
    EXPECT_EQ(Engine::Settings::GetInt(ConversionReporter::kHavePurchaseKey), 1);
    reporter.SubscriptionPurchased();
    EXPECT_FALSE(Engine::Settings::HasKey(ConversionReporter::kHaveSubscriptionKey))
        << "one kind of purchase per installation";
    // 1.5 alone would give 56, as in the table above; the value staying at 30 shows that the
    // purchase ended the updates.
    reporter.UpdateConversionValue(1.5f);
    EXPECT_EQ(reporter.lastConversionValue(), 30);

    // The mark is deleted so that its absence at the end shows the later day is the reason nothing
    // is recorded, and not the earlier purchase.
    Engine::Settings::DeleteKey(ConversionReporter::kHavePurchaseKey);
    // The same reporter goes on with a later clock, so the day is judged anew at each call and not
    // fixed when the reporter was built.
    UtcClock::SetForTesting(kNow + kDay);
    reporter.IapPurchased();
    reporter.SubscriptionPurchased();
    reporter.UpdateConversionValue(1.5f);
    EXPECT_FALSE(Engine::Settings::HasKey(ConversionReporter::kHavePurchaseKey));
    EXPECT_FALSE(Engine::Settings::HasKey(ConversionReporter::kHaveSubscriptionKey));
    EXPECT_EQ(reporter.lastConversionValue(), 30);
}

}  // namespace
