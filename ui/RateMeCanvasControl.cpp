/*
 * Decides whether to ask for a rating and handles the answer. The start screen calls TakeAsk and
 * shows this screen if it returns true. Either answer goes back to the start screens, but only
 * "Yes" is stored in the settings, which ends the asking for good; after "No thanks" a later
 * listed level asks again.
 */
#include "ui/RateMeCanvasControl.h"

#include <algorithm>
#include <set>

#include "ads/GameAnalyticsEventManager.h"
#include "engine/anim/Animator.h"
#include "engine/core/Application.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"
#include "engine/ui/Button.h"
#include "platform/Haptics.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

namespace {
std::set<int>& Asked() {
    static std::set<int> levels;  // for the process: every level reloads the screens
    return levels;
}
// Shows the start screen and the in-game screen together.
void BackToStart() {
    if (UICanvasManager* ui = UICanvasManager::Instance())
        ui->SetActiveCanvas<PreGameCanvas, InGameCanvas>();
}
}  // namespace

void RateMeCanvasControl::Awake() {
    RegisterMessage("OnYesPressed", [this](const std::string&) { OnYesPressed(); });
    RegisterMessage("OnNoThanksPressed", [this](const std::string&) { OnNoThanksPressed(); });
    RegisterMessage("OnExitAnimationCompleted",
                    [this](const std::string&) { gameObject()->SetActive(false); });
    RegisterMessage("OnEntranceAnimationCompleted", [](const std::string&) {});
}

bool RateMeCanvasControl::TakeAsk(int level) {
    // Both refusals come before the insert, so they do not mark the level as asked.
    if (Settings::GetInt("DidRate", 0) == 1) return false;
    if (std::find(askAtLevels.begin(), askAtLevels.end(), level) == askAtLevels.end()) return false;
    // insert reports whether the level was new: the first call for level 25 gives true, a second
    // one false.
    return Asked().insert(level).second;
}

std::string RateMeCanvasControl::StoreUrl() const {
    std::string url = storeAddress;
    // Replaces the first mark only, 4 being its length; an address without one is returned as it
    // stands.
    if (auto at = url.find("{id}"); at != std::string::npos)
        url.replace(at, 4, Engine::Application::identifier());
    return url;
}

void RateMeCanvasControl::OnYesPressed() {
    if (answered_) return;
    answered_ = true;
    Platform::Haptics::Selection();
    BackToStart();
    // Stored before the link is tried, so the player counts as having rated even if it fails to
    // open; the result goes only to the log.
    Settings::SetInt("DidRate", 1);
    GameAnalyticsEventManager::DesignEvent("RateMe_Yes");
    const std::string url = StoreUrl();
    // The platform's opener takes web and store links only, and starts no shell.
    const bool opened = Engine::Application::OpenURL(url);
    EventLog::Write("rate_me_link", {{"url", url}, {"opened", opened}});
}

void RateMeCanvasControl::OnNoThanksPressed() {
    if (answered_) return;
    answered_ = true;
    Platform::Haptics::Selection();
    BackToStart();
    GameAnalyticsEventManager::DesignEvent("RateMe_NoThanks");
}

void RateMeCanvasControl::Activate() {
    // The same object can be shown again for a later level and must then accept a new answer.
    answered_ = false;
    ShowAnimated(anim.Get());
}

void RateMeCanvasControl::Deactivate() {
    HideAnimated(anim.Get());
}

void RateMeCanvasControl::Reflect(FieldVisitor& v) {
    v.Field("anim", anim);
    v.Field("yesButton", yesButton);
    v.Field("noThanksButton", noThanksButton);
    v.Field("storeAddress", storeAddress);
    v.Field("askAtLevels", askAtLevels);
}

BILLOW_COMPONENT(RateMeCanvasControl);

}  // namespace Game
