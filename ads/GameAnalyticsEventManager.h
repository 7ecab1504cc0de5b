#pragma once
// The game's own analytics events: level start, win and fail, each sent twice (by the level's
// number and by its template's name). Until the analytics back ends are connected, each event
// goes to the event log as an "analytics" record.

#include <string>

namespace Game {

class GameAnalyticsEventManager {
public:
    static void StartLevel(int level);
    static void StartLevel(const std::string& levelName);
    static void WinLevel(int level);
    static void WinLevel(const std::string& levelName);
    static void FailLevel(int level);
    static void FailLevel(const std::string& levelName);
};

}  // namespace Game
