#include "ads/GameAnalyticsEventManager.h"

#include "engine/core/EventLog.h"

namespace Game {
namespace {
void Send(const char* event, const nlohmann::json& level) {
    Engine::EventLog::Write("analytics", {{"event", event}, {"level", level}});
}
}  // namespace

void GameAnalyticsEventManager::StartLevel(int level) {
    Send("StartLevel", level);
}
void GameAnalyticsEventManager::StartLevel(const std::string& levelName) {
    Send("StartLevel", levelName);
}
void GameAnalyticsEventManager::WinLevel(int level) {
    Send("WinLevel", level);
}
void GameAnalyticsEventManager::WinLevel(const std::string& levelName) {
    Send("WinLevel", levelName);
}
void GameAnalyticsEventManager::FailLevel(int level) {
    Send("FailLevel", level);
}
void GameAnalyticsEventManager::FailLevel(const std::string& levelName) {
    Send("FailLevel", levelName);
}

}  // namespace Game
