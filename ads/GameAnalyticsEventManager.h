#pragma once
// The game's own analytics events. Each operation sends one event to both analytics back
// ends, in this order: the publisher's analytics binding (event name and parameters) and the
// analytics SDK (progression, design and advert events). Sending never fails for the caller.
//
// Level numbers travel as text of at least five digits, zeros in front (7 → "00007",
// 123456 → "123456").

#include <string>

namespace Game {

class GameAnalyticsEventManager {
public:
    static std::string LevelText(int level);

    static void StartLevel(int level);
    static void StartLevel(const std::string& level);
    static void WinLevel(int level);
    static void WinLevel(const std::string& level);
    static void FailLevel(int level);
    static void FailLevel(const std::string& level);
    static void DesignEvent(const std::string& designEventString, float score);
    static void DesignEvent(const std::string& designEventString);
    static void BannerADShownEvent();
    static void InterstitialADShownEvent(const std::string& placement);
    static void InterstitialADClickedEvent(const std::string& placement);
    static void RewardedADShownEvent(const std::string& placement);
    static void RewardedADCompletedEvent(const std::string& placement);
};

}  // namespace Game
