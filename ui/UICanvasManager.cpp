/*
 * Maps the game state to one or two screens, activates those and deactivates the rest. Requests to
 * open or close the store go out as a change of game state and come back through
 * OnGameStateChanged, so the state and the screens stay in step. Other code can also call
 * SetActiveCanvas directly, for screens that have no state of their own. The time of the last
 * change is kept for callers that wait for a screen to settle.
 */
#include "ui/UICanvasManager.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/GameManager.h"
#include "store/StoreCanvasControl.h"
#include "ui/EndGameCanvas.h"
#include "ui/FailGameCanvas.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"

namespace Game {
using namespace Engine;

namespace {
// Depth first, the object itself before its children; inactive objects are searched too.
UICanvasManager* Search(GameObject* go) {
    if (auto* m = go->GetComponent<UICanvasManager>()) return m;
    for (auto& child : go->children())
        if (auto* m = Search(child.get())) return m;
    return nullptr;
}
}  // namespace

// Finds a manager even before its Awake has run, and stores it so later calls skip the search.
// Roots being destroyed are passed over, as their manager is about to go.
UICanvasManager* UICanvasManager::Instance() {
    if (UICanvasManager* m = instance_.Get()) return m;
    for (Scene* s : SceneManager::AllScenes())
        for (auto& root : s->rootObjects())
            if (!root->IsDestroying())
                if (UICanvasManager* m = Search(root.get())) {
                    instance_ = m;
                    return m;
                }
    return nullptr;
}

void UICanvasManager::Awake() {
    instance_ = this;
    RegisterMessage("ActivateStore", [this](const std::string&) { ActivateStore(); });
    RegisterMessage("DeactivateStore", [this](const std::string&) { DeactivateStore(); });
    SetActiveCanvas<PreGameCanvas, InGameCanvas>();
}

void UICanvasManager::OnDestroy() {
    // Another manager may have taken the slot already; clearing it then would drop the live one.
    if (instance_.Get() == this) instance_.Reset();
}

void UICanvasManager::Start() {
    StartCoroutine(WaitForGameManager());
}

Routine UICanvasManager::WaitForGameManager() {
    co_await Wait::Until([] { return GameManager::Instance() != nullptr; });
    GameManager* gm = GameManager::Instance();
    stateConnection_ = gm->OnGameStateChanged.Add([this](GameState s) { GameStateChanged(s); });
    // Changes made before the subscription were missed, so the current state is applied once by
    // hand.
    GameStateChanged(gm->CurrentGameState());
    appliedFirstState_ = true;
}

void UICanvasManager::SetActiveCanvas(CanvasType a, CanvasType b) {
    activeCanvas_.clear();
    // Restarted even when the same screens are asked for again, which also restarts the settling
    // time ScreenPlayer waits for.
    lastCanvasChange_ = Time::time();
    for (auto& c : allCanvases) {
        UICanvasElement* e = c.Get();
        if (!e) continue;
        // The object's exact class: a subclass of the wanted screen does not match and is hidden.
        const std::type_index t(typeid(*e));
        if ((a && t == *a) || (b && t == *b))
            activeCanvas_.push_back(c);
        else
            e->Deactivate();
    }
    nlohmann::json shown = nlohmann::json::array();
    if (a)
        if (UICanvasElement* e = GetCanvasOfType(*a)) {
            // Runs after the others were told to hide. A screen that was already up gets Activate
            // again with no Deactivate between: going from PreGame to InGame does this to
            // InGameCanvas.
            e->Activate();
            shown.push_back(ScreenName(*e));
        }
    if (b)
        if (UICanvasElement* e = GetCanvasOfType(*b)) {
            e->Activate();
            shown.push_back(ScreenName(*e));
        }
    EventLog::Write("screens", {{"shown", shown}});
}

std::string UICanvasManager::ScreenName(const UICanvasElement& screen) {
    const char* raw = typeid(screen).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free. "N4Game13EndGameCanvasE" becomes
    // "Game::EndGameCanvas"; the last "::" is at 4, so the text from 6 on, "EndGameCanvas", is
    // returned. If demangling fails, the raw name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : raw;
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return name;
}

UICanvasElement* UICanvasManager::GetCanvasOfType(std::type_index type) const {
    for (auto& c : allCanvases)
        if (UICanvasElement* e = c.Get(); e && std::type_index(typeid(*e)) == type) return e;
    return nullptr;
}

bool UICanvasManager::IsCanvasActive(std::type_index type) const {
    for (auto& c : activeCanvas_)
        if (UICanvasElement* e = c.Get(); e && std::type_index(typeid(*e)) == type) return true;
    return false;
}

double UICanvasManager::TimeSinceLastCanvasChange() const {
    return Time::time() - lastCanvasChange_;
}

void UICanvasManager::ActivateStore() {
    // The screens are not touched here; they change when GameStateChanged hears of the new state.
    if (GameManager* gm = GameManager::Instance()) gm->SetGameState(GameState::Store);
}

void UICanvasManager::DeactivateStore() {
    if (GameManager* gm = GameManager::Instance()) gm->SetGameState(GameState::PreGame);
}

void UICanvasManager::GameStateChanged(GameState state) {
    switch (state) {
        case GameState::PreGame:
            SetActiveCanvas<PreGameCanvas, InGameCanvas>();
            break;
        case GameState::InGame:
            SetActiveCanvas<InGameCanvas>();
            break;
        case GameState::EndGame:
            SetActiveCanvas<EndGameCanvas>();
            break;
        case GameState::FailGame:
            SetActiveCanvas<FailGameCanvas>();
            break;
        case GameState::Store:
            SetActiveCanvas<StoreCanvasControl>();
            break;
    }
}

void UICanvasManager::Reflect(FieldVisitor& v) {
    v.Field("allCanvases", allCanvases);
}

BILLOW_COMPONENT(UICanvasManager);

}  // namespace Game
