#pragma once
// Knows every screen and keeps one or two of them active; follows the game state. Each change
// of screens is an event-log record ("screens") naming the screens shown.

#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "ui/UICanvasElement.h"

namespace Game {

enum class GameState;

class UICanvasManager final : public Engine::Behaviour {
public:
    using CanvasType = std::optional<std::type_index>;

    // The live manager; searched for in the loaded scenes when the stored one is gone.
    static UICanvasManager* Instance();

    std::vector<Engine::Ref<UICanvasElement>> allCanvases;

    // Shows the screens of these exact classes (either may be none) and hides all others.
    void SetActiveCanvas(CanvasType a, CanvasType b = std::nullopt);
    template <class A>
    void SetActiveCanvas() {
        SetActiveCanvas(std::type_index(typeid(A)));
    }
    template <class A, class B>
    void SetActiveCanvas() {
        SetActiveCanvas(std::type_index(typeid(A)), std::type_index(typeid(B)));
    }
    UICanvasElement* GetCanvasOfType(std::type_index type) const;
    template <class T>
    T* GetCanvasOfType() const {
        return static_cast<T*>(GetCanvasOfType(std::type_index(typeid(T))));
    }
    bool IsCanvasActive(std::type_index type) const;
    template <class T>
    bool IsCanvasActive() const {
        return IsCanvasActive(std::type_index(typeid(T)));
    }
    const std::vector<Engine::Ref<UICanvasElement>>& AllCanvases() const { return allCanvases; }
    double LastCanvasChange() const { return lastCanvasChange_; }
    double TimeSinceLastCanvasChange() const;
    // True once the manager has shown the screens of the game state it found at its start,
    // so that screens opened by the game manager after that are not hidden again.
    bool HasAppliedFirstState() const { return appliedFirstState_; }
    // A screen's class name without its namespace ("EndGameCanvas").
    static std::string ScreenName(const UICanvasElement& screen);

    void ActivateStore();
    void DeactivateStore();
    void GameStateChanged(GameState state);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    Engine::Routine WaitForGameManager();
    static inline Engine::Ref<UICanvasManager> instance_;
    std::vector<Engine::Ref<UICanvasElement>> activeCanvas_;
    double lastCanvasChange_ = 0;
    bool appliedFirstState_ = false;
    Engine::ScopedConnection stateConnection_;
};

}  // namespace Game
