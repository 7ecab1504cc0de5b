#include "ui/UICanvasManager.h"

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "game/GameManager.h"
#include "ui/EndGameCanvas.h"
#include "ui/FailGameCanvas.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"

namespace Game {
using namespace Engine;

namespace {
UICanvasManager* Search(GameObject* go) {
    if (auto* m = go->GetComponent<UICanvasManager>()) return m;
    for (auto& child : go->children())
        if (auto* m = Search(child.get())) return m;
    return nullptr;
}
}  // namespace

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
    SetActiveCanvas<PreGameCanvas, InGameCanvas>();
}

void UICanvasManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void UICanvasManager::Start() {
    StartCoroutine(WaitForGameManager());
}

Routine UICanvasManager::WaitForGameManager() {
    co_await Wait::Until([] { return GameManager::Instance() != nullptr; });
    GameManager* gm = GameManager::Instance();
    stateConnection_ = gm->OnGameStateChanged.Add([this](GameState s) { GameStateChanged(s); });
    GameStateChanged(gm->CurrentGameState());
    appliedFirstState_ = true;
}

void UICanvasManager::SetActiveCanvas(CanvasType a, CanvasType b) {
    activeCanvas_.clear();
    lastCanvasChange_ = Time::time();
    for (auto& c : allCanvases) {
        UICanvasElement* e = c.Get();
        if (!e) continue;
        const std::type_index t(typeid(*e));
        if ((a && t == *a) || (b && t == *b))
            activeCanvas_.push_back(c);
        else
            e->Deactivate();
    }
    if (a)
        if (UICanvasElement* e = GetCanvasOfType(*a)) e->Activate();
    if (b)
        if (UICanvasElement* e = GetCanvasOfType(*b)) e->Activate();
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
            // The store screen is not built yet; the start screens stay hidden meanwhile.
            SetActiveCanvas(std::nullopt);
            break;
    }
}

void UICanvasManager::Reflect(FieldVisitor& v) {
    v.Field("allCanvases", allCanvases);
}

BILLOW_COMPONENT(UICanvasManager);

}  // namespace Game
