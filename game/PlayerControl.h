#pragma once
// The running girl: a rigid body that runs forward (+z) at a set speed while the player's
// sideways drag picks a target x. A small state machine (CharacterState) decides the forces of
// each physics step; fans, rails, the finish line and the skirt switch it.

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/physics/ForceMode.h"

namespace Engine {
class Animator;
class Rigidbody;
class Routine;
}  // namespace Engine

namespace Game {

class CharacterGraphicSpawner;
class SkirtControl;
enum class GameState;

class PlayerControl final : public Engine::Behaviour {
public:
    enum class CharacterState { Idle = 0, Moving = 1, FinalBlow = 2, Sliding = 3, Dead = 4 };

    float velocityForward = 9.0f;
    bool alwaysRagdoll = false;
    bool doKillForwardVelocity = true;
    Engine::Ref<Engine::Rigidbody> rigidbody;
    Engine::Ref<Engine::Animator> anim;
    float runwayWidth = 5.0f;
    Engine::Ref<CharacterGraphicSpawner> spawner;
    Engine::Ref<SkirtControl> skirt;
    std::vector<Engine::Ref<Engine::Rigidbody>> ragdollRigidbodies;
    float mouseStartX = 0;
    float xPosition = 0;
    float fanHitTimer = 0;
    float armUpValue = 0;

    CharacterState CurrentState() const { return currentState_; }
    // Stores the state and runs its entry actions.
    void SetCurrentState(CharacterState state);
    bool BlowBack() const { return blowBack_; }
    void SetBlowBack(bool on) { blowBack_ = on; }
    float VelocityForward() const { return velocityForward; }
    Engine::Rigidbody* Rigidbody() const;
    SkirtControl* Skirt() const;

    // True when the player died; false when the call ended the finale instead, or when the
    // level is already decided (dead, or the finale's end has run).
    bool Kill();
    void HitFan(Engine::Vector3 thrustVector, Engine::ForceMode mode);
    void IncrementSkirt(int amount);
    void SetFallingStatus(int value);
    void FinishGame();
    // The finale ended (won or about to be): no later call decides the level again.
    bool Finished() const { return finished_; }

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Engine::Collision& collision) override;
    void OnDisable() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

    static const char* StateName(CharacterState state);

private:
    Engine::Routine SetUpRoutine();
    Engine::Routine RagdollRoutine(Engine::Vector3 velocity);
    Engine::Routine FinishRoutine();
    void OnModelSpawned(Engine::GameObject* model);
    void Drag(Engine::Vector2 position);
    void SetAnimBool(const char* name, bool value);
    bool AnimBool(const char* name) const;
    void SetFloating(bool on);
    void StopGrindSound();

    CharacterState currentState_ = CharacterState::Idle;
    bool blowBack_ = false;
    bool finished_ = false;
    int grindLoop_ = 0;  // the rail grind's loop while she slides
    Engine::ScopedConnection skinConnection_;
    Engine::ScopedConnection stateConnection_;
};

}  // namespace Game
