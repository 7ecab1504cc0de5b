#pragma once
// Base of every screen. The canvas manager shows and hides screens through these two calls and
// finds them by their exact class.

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace Engine {
class Animator;
}

namespace Game {

class UICanvasElement : public Engine::Behaviour {
public:
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;

    void OnEnable() override;
    void Start() override;

protected:
    // Sets the screen animator's "Active". A screen may be told to show before its animator
    // has started (in the scene's first moments, or while its object is off); the wish is
    // kept and applied once the animator runs.
    void SetAnimatorActive(Engine::Animator* anim, bool active);
    // Shows the screen's object and starts its entrance.
    void ShowAnimated(Engine::Animator* anim);
    // Starts the exit, whose end event hides the object; hides it at once when nothing would
    // play (no animator, or the object is already off).
    void HideAnimated(Engine::Animator* anim);
    // The "Active" last asked for (false before any).
    bool AnimatorActive() const { return haveWish_ && wishActive_; }

private:
    void ApplyAnimatorActive();
    Engine::Ref<Engine::Animator> wishAnimator_;
    bool wishActive_ = false;
    bool haveWish_ = false;
};

}  // namespace Game
