/*
 * Reports game events to two analytics back ends, the Firebase binding first and then the
 * analytics SDK. Level calls with a number turn it into padded text and go on to their text
 * overloads, so both forms of a call send the same event. Progression and most advert events pass
 * through small helpers that keep the two sends together; design and banner events make both calls
 * themselves. No state is kept between calls, so their order is up to the caller.
 */
#include "ads/GameAnalyticsEventManager.h"

#include <cstdio>

#include "engine/core/EventLog.h"
#include "platform/AnalyticsSdk.h"
#include "sdk/FirebaseBinding.h"

namespace Game {

using Platform::AnalyticsSdk;
using Tessaro::HyperCasual::AnalyticsParameters;
using Tessaro::HyperCasual::FirebaseBinding;

namespace {

// Goes to the SDK as the advert source name with each advert event; the Firebase event does not
// carry it.
constexpr const char* kSdkName = "VELMORA";

void Binding(const char* name, const char* parameter, const std::string& value) {
    FirebaseBinding::LogEvent(name, AnalyticsParameters{{parameter, value}});
}

// The two back ends learn the outcome differently: Firebase from the event name, the SDK from the
// status. A new kind of level event therefore needs a matching pair of both.
void Progression(AnalyticsSdk::ProgressionStatus status, const char* name,
                 const std::string& level) {
    Binding(name, "Level", level);
    AnalyticsSdk::AddProgressionEvent(status, level);
}

void Advert(const char* name, const std::string& placement, AnalyticsSdk::AdAction action,
            AnalyticsSdk::AdType type) {
    Binding(name, "Placement", placement);
    AnalyticsSdk::AddAdEvent(action, type, kSdkName, placement);
}

}  // namespace

std::string GameAnalyticsEventManager::LevelText(int level) {
    // The longest 32-bit value, "-2147483648", takes 11 characters and the terminator, so 16 bytes
    // hold any level.
    char text[16];
    std::snprintf(text, sizeof text, "%05d", level);
    return text;
}

void GameAnalyticsEventManager::StartLevel(int level) {
    StartLevel(LevelText(level));
}
void GameAnalyticsEventManager::StartLevel(const std::string& level) {
    Progression(AnalyticsSdk::ProgressionStatus::Start, "StartLevel", level);
}
void GameAnalyticsEventManager::WinLevel(int level) {
    WinLevel(LevelText(level));
}
void GameAnalyticsEventManager::WinLevel(const std::string& level) {
    Progression(AnalyticsSdk::ProgressionStatus::Complete, "CompleteLevel", level);
}
void GameAnalyticsEventManager::FailLevel(int level) {
    FailLevel(LevelText(level));
}
void GameAnalyticsEventManager::FailLevel(const std::string& level) {
    Progression(AnalyticsSdk::ProgressionStatus::Fail, "FailLevel", level);
}

void GameAnalyticsEventManager::DesignEvent(const std::string& designEventString, float score) {
    // The value as text the way the number prints without a forced precision.
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 2.0 gives "2", 0.5 gives "0.5" and
    // 1234567 gives "1.23457e+06". Only Firebase gets this rounded text; the SDK call below takes
    // the float itself.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(score));
    FirebaseBinding::LogEvent(designEventString, AnalyticsParameters{{"Value", std::string(text)}});
    AnalyticsSdk::AddDesignEvent(designEventString, score);
}
// Sends no value at all, which differs from calling the other overload with a score of 0.
void GameAnalyticsEventManager::DesignEvent(const std::string& designEventString) {
    FirebaseBinding::LogEvent(designEventString);
    AnalyticsSdk::AddDesignEvent(designEventString);
}

// A banner has no placement of its own, so Firebase gets the bare event name and the SDK the fixed
// text "General"; the Advert helper would add a Placement parameter.
void GameAnalyticsEventManager::BannerADShownEvent() {
    FirebaseBinding::LogEvent("BannerADShown");
    AnalyticsSdk::AddAdEvent(AnalyticsSdk::AdAction::Show, AnalyticsSdk::AdType::Banner, kSdkName,
                             "General");
}
void GameAnalyticsEventManager::InterstitialADShownEvent(const std::string& placement) {
    Advert("InterstitialADShown", placement, AnalyticsSdk::AdAction::Show,
           AnalyticsSdk::AdType::Interstitial);
}
void GameAnalyticsEventManager::InterstitialADClickedEvent(const std::string& placement) {
    Advert("InterstitialADClicked", placement, AnalyticsSdk::AdAction::Clicked,
           AnalyticsSdk::AdType::Interstitial);
}
void GameAnalyticsEventManager::RewardedADShownEvent(const std::string& placement) {
    Advert("RewardedADShown", placement, AnalyticsSdk::AdAction::Show,
           AnalyticsSdk::AdType::RewardedVideo);
}
void GameAnalyticsEventManager::RewardedADCompletedEvent(const std::string& placement) {
    Advert("RewardedADCompleted", placement, AnalyticsSdk::AdAction::RewardReceived,
           AnalyticsSdk::AdType::RewardedVideo);
}

}  // namespace Game
