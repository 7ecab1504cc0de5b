/*
 * Checks how consent kinds and statuses turn into log text and how integers turn back into
 * statuses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "privacy/ConsentType.h"

using namespace Talvane::Privacy;

TEST(ConsentTypeTest, NamesKindsAndCombinationsAsLogsShowThem) {
    struct Case {
        ConsentType type;
        const char* name;
        bool single;
    };
    // 23 is 1 + 2 + 4 + 16 and is spelled out kind by kind in bit order. 64 is no kind and is
    // printed as its number.
    const std::vector<Case> cases = {
        {ConsentType::None, "None", false},
        {ConsentType::PrivacyPolicy, "PrivacyPolicy", true},
        {ConsentType::AdvertisingIdentifier, "AdvertisingIdentifier", true},
        {ConsentType::PrivacyPolicy | ConsentType::Analytics, "PrivacyPolicy, Analytics", false},
        {static_cast<ConsentType>(23), "PrivacyPolicy, Analytics, Profiling, Over16YearsOld",
         false},
        {ConsentType::All, "All", false},
        {static_cast<ConsentType>(64), "64", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ToString(c.type), c.name);
        EXPECT_EQ(IsSingleConsentType(c.type), c.single);
    }
    EXPECT_EQ(ToString(static_cast<ConsentStatus>(7)), "7");
    EXPECT_EQ(ConsentStatusFromInt(2), ConsentStatus::Denied);
    // A number outside the statuses gives no value instead of a made-up status.
    EXPECT_EQ(ConsentStatusFromInt(3), std::nullopt);
    EXPECT_EQ(ConsentStatusFromInt(-1), std::nullopt);
}
