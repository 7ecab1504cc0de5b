/*
 * Turns drags, physics contacts and game events into the motion and animation of the player's
 * body. LateUpdate moves the target xPosition, and FixedUpdate steers the body towards it and
 * applies the forces that currentState_ calls for. State changes go through SetCurrentState, which
 * runs the entry actions. The skirt, animator and ragdoll bodies are found when the spawner
 * delivers a model, so code that uses them copes with their absence. Kill and FinishGame settle
 * the level, and finished_ or the Dead state makes later kills count for nothing.
 */
#include "game/PlayerControl.h"

#include <cmath>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/input/Input.h"
#include "engine/io/Application.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Screen.h"
#include "game/CameraControl.h"
#include "game/CharacterGraphicSpawner.h"
#include "game/FinishLineControl.h"
#include "game/GameManager.h"
#include "game/MultiplierHoopControl.h"
#include "game/SkirtControl.h"
#include "ui/InGameCanvas.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

namespace {
// A bit mask (layer 9 gives 512) as the raycast takes it, whereas kKeepColliderLayer is a plain
// index to compare with layer().
constexpr int kGroundMask = 1 << 9;
// Bodies on this layer are passed over both when a new model's colliders are switched off and when
// the ragdoll starts, so they keep their own settings.
constexpr int kKeepColliderLayer = 11;
}  // namespace

const char* PlayerControl::StateName(CharacterState state) {
    switch (state) {
        case CharacterState::Idle:
            return "Idle";
        case CharacterState::Moving:
            return "Moving";
        case CharacterState::FinalBlow:
            return "FinalBlow";
        case CharacterState::Sliding:
            return "Sliding";
        case CharacterState::Dead:
            return "Dead";
    }
    // Reached only by a value cast from outside the enum, since each enumerator returns above.
    return "Unknown";
}

// This method's name hides the type Rigidbody inside the class, which is why the type is written
// Engine::Rigidbody here.
Engine::Rigidbody* PlayerControl::Rigidbody() const {
    return rigidbody.Get();
}

SkirtControl* PlayerControl::Skirt() const {
    return skirt.Get();
}

void PlayerControl::Awake() {
    // The callback holds a Ref and tests it before use, so it does not rely on a raw pointer to
    // this player.
    if (spawner)
        skinConnection_ =
            spawner->OnSkinUpdated.Add([self = Ref<PlayerControl>(this)](GameObject* model) {
                if (self) self->OnModelSpawned(model);
            });
}

void PlayerControl::OnDisable() {
    StopGrindSound();
}

// After OnDisable has run, the grind handle is already 0, so the second stop has no loop left to
// end.
void PlayerControl::OnDestroy() {
    StopGrindSound();
    skinConnection_.Disconnect();
    stateConnection_.Disconnect();
}

void PlayerControl::Start() {
    StartCoroutine(SetUpRoutine());
}

Routine PlayerControl::SetUpRoutine() {
    // Subscribed before the wait below, so a change to InGame that comes while the canvases are
    // still missing sets her running all the same.
    if (GameManager* gm = GameManager::Instance())
        stateConnection_ =
            gm->OnGameStateChanged.Add([self = Ref<PlayerControl>(this)](GameState s) {
                if (self && s == GameState::InGame) self->SetCurrentState(CharacterState::Moving);
            });
    co_await Wait::Until([] { return UICanvasManager::Instance() != nullptr; });
    if (auto* inGame = UICanvasManager::Instance()->GetCanvasOfType<InGameCanvas>())
        inGame->AttachToCharacter(this);
}

void PlayerControl::OnModelSpawned(GameObject* model) {
    // The lists and refs are rebuilt for each model, so a change of skin leaves no bodies of the
    // old one behind. The player's own body is kept out, as the ragdoll must not drive it.
    ragdollRigidbodies.clear();
    for (auto* rb : model->GetComponentsInChildren<Engine::Rigidbody>(true))
        if (rb != rigidbody.Get()) ragdollRigidbodies.emplace_back(rb);
    skirt = model->GetComponentInChildren<SkirtControl>(true);
    // Cleared first, so a model without a skirt does not leave the previous animator in use.
    anim = nullptr;
    if (skirt) {
        Transform* parent = skirt->transform()->parent();
        if (parent) anim = parent->gameObject()->GetComponentInChildren<Animator>(true);
        // An explicit stack walks the skirt and all its descendants, because the layer is set on
        // one object at a time.
        std::vector<Transform*> stack{skirt->transform()};
        while (!stack.empty()) {
            Transform* t = stack.back();
            stack.pop_back();
            t->gameObject()->SetLayer(7);
            for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
        }
    }
    // Limb colliders stay off while she is animated; RagdollRoutine switches the same set on
    // again.
    for (auto& rb : ragdollRigidbodies) {
        if (!rb || rb->gameObject()->layer() == kKeepColliderLayer) continue;
        if (auto* c = rb->gameObject()->GetComponent<Collider>()) c->SetEnabled(false);
    }
}

// A value set while the animator is missing or inactive is dropped, not kept for later.
void PlayerControl::SetAnimBool(const char* name, bool value) {
    if (anim && anim->isActiveAndEnabled()) anim->SetBool(name, value);
}

bool PlayerControl::AnimBool(const char* name) const {
    return anim ? anim->GetBool(name) : false;
}

void PlayerControl::SetFloating(bool on) {
    if (skirt) skirt->SetFloatingStatus(on);
}

// Entry actions run again when the same state is set twice; only the log is limited to real
// changes. A slider in contact sets Sliding over and over, and the test for a zero grindLoop_
// keeps that to one loop.
void PlayerControl::SetCurrentState(CharacterState state) {
    const CharacterState from = currentState_;
    currentState_ = state;
    if (from != state)
        EventLog::Write("player_state", {{"state", StateName(state)},
                                         {"from", StateName(from)},
                                         {"z", transform()->position().z}});
    // The grind sounds exactly while she slides: every way out (off the rail, the finish line,
    // a death) passes through here; a reload or a switched-off player stops it in OnDisable.
    if (state == CharacterState::Sliding && grindLoop_ == 0)
        grindLoop_ = Audio::StartLoop("rail_grind");
    else if (state != CharacterState::Sliding)
        StopGrindSound();
    CameraControl* cam = CameraControl::Instance();
    switch (state) {
        case CharacterState::Idle:
            if (cam) cam->SetCameraState(CameraControl::CameraState::InGame);
            break;
        case CharacterState::Moving:
            SetAnimBool("Walking", true);
            break;
        case CharacterState::FinalBlow:
            if (cam) cam->SetCameraState(CameraControl::CameraState::Finale);
            break;
        case CharacterState::Sliding:
            // When Moving follows, FixedUpdate leaves the speed gained on the rail alone until
            // OnCollisionEnter sets the flag again.
            doKillForwardVelocity = false;
            break;
        case CharacterState::Dead: {
            if (AnimBool("Twirling") || alwaysRagdoll) {
                // Read before the body is made kinematic below, so the ragdoll can carry on at the
                // speed she died with.
                const Vector3 v = rigidbody ? rigidbody->velocity() : Vector3{};
                if (anim) {
                    // An animator left running would go on posing the limbs against the physics.
                    // The model is also taken out from under the player, whose body stops here.
                    anim->SetEnabled(false);
                    anim->transform()->SetParent(nullptr, true);
                }
                StartCoroutine(RagdollRoutine(v));
            } else {
                SetAnimBool("Fail", true);
            }
            if (rigidbody) {
                rigidbody->SetCollisionDetectionMode(CollisionDetectionMode::Discrete);
                rigidbody->SetIsKinematic(true);
            }
            break;
        }
    }
}

Routine PlayerControl::RagdollRoutine(Vector3 velocity) {
    // Waits until the fixed clock has moved past its value at the start of the wait, so the limbs
    // are released in a later physics step than the death.
    co_await Wait::Until([step = Time::fixedTime()] { return Time::fixedTime() > step; });
    for (auto& rb : ragdollRigidbodies) {
        // A ref can have gone null during the wait, so it is tested again here.
        if (!rb || rb->gameObject()->layer() == kKeepColliderLayer) continue;
        rb->SetIsKinematic(false);
        rb->SetDrag(0.2f);
        rb->SetMass(1.0f);
        rb->SetInterpolation(RigidbodyInterpolation::Interpolate);
        // A velocity change ignores mass, so each limb starts with the speed of the whole body.
        rb->AddForce(velocity, ForceMode::VelocityChange);
        if (auto* c = rb->gameObject()->GetComponent<Collider>()) c->SetEnabled(true);
    }
}

// Works on the movement since the last call, so mouseStartX must be set when a press begins.
// Dragging across half the screen covers the full runway: with a width of 5, half a screen gives 5
// * 0.5 * 2 = 5. The result stays within half the width on either side, here -2.5 to 2.5.
void PlayerControl::Drag(Vector2 p) {
    const float delta = p.x - mouseStartX;
    mouseStartX = p.x;
    const float half = runwayWidth * 0.5f;
    xPosition = Mathf::Clamp(xPosition + runwayWidth * (delta / float(Screen::width())) * 2.0f,
                             -half, half);
}

void PlayerControl::StopGrindSound() {
    // The handle is zeroed as it is handed over, so the next slide can start a new loop.
    Audio::StopLoop(std::exchange(grindLoop_, 0));
}

void PlayerControl::LateUpdate() {
    if (fanHitTimer > 0) fanHitTimer -= Time::deltaTime();
    if (Application::isMobilePlatform()) {
        if (Input::touchCount() > 0) {
            const Touch t = Input::GetTouch(0);
            // The first frame of a touch only records where it began; otherwise the distance from
            // the last touch would count as a drag.
            if (t.phase == TouchPhase::Began)
                mouseStartX = t.position.x;
            else if (t.phase == TouchPhase::Moved || t.phase == TouchPhase::Stationary)
                Drag(t.position);
        }
    } else {
        const Vector3 m = Input::mousePosition();
        if (Input::GetMouseButtonDown(0))
            mouseStartX = m.x;
        else if (Input::GetMouseButton(0))
            Drag({m.x, m.y});
    }
    // Eases her back to facing straight ahead, against the turn FixedUpdate adds. At 60 frames a
    // second each frame takes away about a tenth of what is left.
    transform()->SetRotation(Quaternion::Slerp(transform()->rotation(), Quaternion::Identity(),
                                               Time::deltaTime() * 6.0f));
}

void PlayerControl::FixedUpdate() {
    Engine::Rigidbody* rb = rigidbody.Get();
    if (!rb) return;
    const float dt = Time::fixedDeltaTime();
    const Vector3 pos = rb->position();
    const Vector3 v = rb->velocity();
    const Vector3 forward = Vector3::Forward();
    if (currentState_ == CharacterState::Moving || currentState_ == CharacterState::Sliding) {
        // Turns her towards the side she is heading for, by 10 degrees a step for each unit still
        // to go: 0.2 units off gives 2 degrees.
        transform()->SetRotation(
            transform()->rotation() *
            Quaternion::AngleAxis((pos.x - xPosition) * 10.0f, Vector3::Down()));
        // Covers a share of the remaining distance in each step, 0.28 of it with a 0.02 s step.
        // The clamp keeps a long step from overshooting the target.
        const float t = Mathf::Clamp01(dt * 14.0f);
        const Vector3 own = transform()->position();
        const Vector3 target{xPosition, own.y, own.z};
        rb->MovePosition(pos + (target - pos) * t);
    }
    switch (currentState_) {
        case CharacterState::Idle:
            // Only sideways and forward speed is cancelled, so the hop given by FinishGame still
            // rises and falls.
            rb->AddForce({-v.x, 0, -v.z}, ForceMode::VelocityChange);
            break;
        case CharacterState::Moving: {
            const bool blown = skirt && skirt->BlowUp();
            armUpValue = Mathf::Lerp(armUpValue, blown ? 1.0f : 0.0f, dt * 4.0f);
            if (anim && anim->isActiveAndEnabled()) anim->SetFloat("ArmsUp", armUpValue);
            const Vector3 own = transform()->position();
            RaycastHit hit;
            bool overGap = false;
            // Starts 0.1 above her origin so that ground level with her feet is still below the
            // start of the ray. No ground within the ray's 10 units counts as a gap.
            if (!Physics::Raycast(own + Vector3::Up() * 0.1f, Vector3::Down(), hit, 10.0f,
                                  kGroundMask)) {
                SetAnimBool("Twirling", true);
                SetAnimBool("FlyingUp", false);
                SetFloating(true);
                overGap = true;
            } else if (own.y - hit.point.y - 0.1f > 0.1f) {
                // Here she is more than 0.2 above ground that the ray found: at 0.15 nothing
                // changes, at 0.3 she counts as airborne. Rising at 4 or faster keeps the skirt
                // from floating; slower than that, or falling, she twirls and floats.
                if (v.y < 4.0f) {
                    SetAnimBool("Twirling", true);
                    SetAnimBool("FlyingUp", false);
                    SetFloating(true);
                } else {
                    SetFloating(false);
                }
            }
            // Over a gap with her run stopped (she met the face of the track beyond), the push
            // forward would hold her against it by friction for ever: she drops instead.
            const bool againstAFace = overGap && v.z < 0.5f * velocityForward;
            if (doKillForwardVelocity && !blowBack_ && !againstAFace) {
                // The two pushes together set the forward speed and do not build up: at 7 with a
                // target of 9 they add -7 and +9, leaving 9. After a fan the target is 10,
                // whatever velocityForward says.
                rb->AddForce(forward * -v.z, ForceMode::VelocityChange);
                const bool afterFan = skirt && skirt->FansHitSinceLastLeftGround() >= 1;
                rb->AddForce(forward * (afterFan ? 10.0f : velocityForward),
                             ForceMode::VelocityChange);
                // Gives back half of gravity on the way down, so a floating skirt slows the fall
                // but leaves the rise alone.
                if (skirt && skirt->Floating() && v.y < 0)
                    rb->AddForce(Physics::gravity() * -0.5f, ForceMode::Acceleration);
            }
            if (blowBack_) {
                // Brakes harder the faster she runs: at 9 the acceleration is -6 - 36 = -42.
                rb->AddForce(Vector3::Back() * 6.0f - forward * (v.z * 4.0f),
                             ForceMode::Acceleration);
                // The flag lasts one step, so a longer blow needs SetBlowBack(true) before each
                // step. The normal forward push is skipped while it is set.
                blowBack_ = false;
            }
            if (anim && anim->isActiveAndEnabled())
                anim->SetFloat("MovementSpeed", velocityForward * 1.4f);
            break;
        }
        case CharacterState::FinalBlow: {
            SetAnimBool("Twirling", true);
            SetAnimBool("FlyingUp", false);
            FinishLineControl* finish = FinishLineControl::Instance();
            if (finish && finish->FanObject()) {
                // Draws her over the fan in x and z only; height is left to the forces below.
                const Vector3 fan = finish->FanObject()->transform()->position();
                const float t = Mathf::Clamp01(dt * 4.0f);
                rb->MovePosition(pos + (Vector3{fan.x, pos.y, fan.z} - pos) * t);
            }
            // Cancelling the old velocity first makes the rise a steady 15, not 15 more with each
            // step.
            rb->AddForce(-v, ForceMode::VelocityChange);
            rb->AddForce(Vector3::Up() * 15.0f, ForceMode::VelocityChange);
            break;
        }
        case CharacterState::Sliding:
            // Pushes along her present direction, so the gain grows with speed: at 18 it is 54. On
            // rails that point nearly forward, RailSliderControl sets the velocity afresh during
            // contact.
            rb->AddForce(v * 3.0f, ForceMode::Acceleration);
            break;
        case CharacterState::Dead:
            break;
    }
}

// Any collision counts as a landing, whatever was struck. If she is still in the air, the next
// Moving step can set twirling and floating again.
void PlayerControl::OnCollisionEnter(const Collision&) {
    Console::Log("Collide!");
    SetAnimBool("Twirling", false);
    doKillForwardVelocity = true;
    SetFloating(false);
    if (skirt) skirt->ClearFans();
}

void PlayerControl::HitFan(Vector3 thrustVector, ForceMode mode) {
    // Hits within 0.2 s of an accepted one are dropped, so repeated contact with a fan does not
    // stack its thrust. LateUpdate runs the timer down.
    if (fanHitTimer > 0) return;
    fanHitTimer = 0.2f;
    Console::Log("Fan!");
    EventLog::Write("fan", {{"z", transform()->position().z}, {"thrust", thrustVector.y}});
    Audio::PlayEffect("fan_lift");
    if (!AnimBool("Twirling")) SetAnimBool("FlyingUp", true);
    SetFloating(false);
    if (Engine::Rigidbody* rb = rigidbody.Get()) {
        // Vertical speed is cancelled first, so the lift does not depend on how fast she was
        // falling. At -5 this adds 5, and the thrust then starts from zero.
        rb->AddForce(Vector3::Up() * -rb->velocity().y, ForceMode::VelocityChange);
        rb->AddForce(thrustVector, mode);
    }
}

void PlayerControl::IncrementSkirt(int amount) {
    if (skirt) skirt->IncrementSkirt(amount);
}

void PlayerControl::SetFallingStatus(int value) {
    Console::Log("FallStatus: " + std::to_string(value));
    if (anim && anim->isActiveAndEnabled()) anim->SetInteger("Falling", value);
}

bool PlayerControl::Kill() {
    // A level is decided once: a second call (the hop after the finale's end carrying her
    // into the next hoop, a kill volume above the hoops) changes nothing.
    if (finished_ || currentState_ == CharacterState::Dead) return false;
    // In the finale a kill is the successful end, so it finishes the level and reports false
    // because she did not die.
    if (currentState_ == CharacterState::FinalBlow) {
        FinishGame();
        return false;
    }
    // A skirt size of -1 in the log means that there was no skirt.
    EventLog::Write("death", {{"z", transform()->position().z},
                              {"x", transform()->position().x},
                              {"skirt", skirt ? skirt->SkirtSize() : -1}});
    // Set before the game state, so code reacting to FailGame already finds her Dead and a nested
    // Kill returns false.
    SetCurrentState(CharacterState::Dead);
    if (GameManager* gm = GameManager::Instance()) gm->SetGameState(GameState::FailGame);
    return true;
}

void PlayerControl::FinishGame() {
    // Set before anything else, so a kill during the hop or the waits below cannot decide the
    // level again.
    finished_ = true;
    SetAnimBool("Dance", true);
    SetCurrentState(CharacterState::Idle);
    if (Engine::Rigidbody* rb = rigidbody.Get()) {
        // Stops her completely first, so the hop starts at 8 upwards whatever the finale's speed
        // was.
        rb->AddForce(-rb->velocity(), ForceMode::VelocityChange);
        rb->AddForce(Vector3::Up() * 8.0f, ForceMode::VelocityChange);
    }
    StartCoroutine(FinishRoutine());
}

Routine PlayerControl::FinishRoutine() {
    co_await Wait::Seconds(0.5f);
    // Looked up only after the wait, so the hoop locked is the one reached by then. EndGame
    // follows 0.75 s later, 1.25 s after the finish in all.
    if (MultiplierHoopControl* hoop = MultiplierHoopControl::MultiplierReached()) hoop->LockThis();
    co_await Wait::Seconds(0.75f);
    if (GameManager* gm = GameManager::Instance()) gm->SetGameState(GameState::EndGame);
}

void PlayerControl::Reflect(FieldVisitor& v) {
    v.Field("velocityForward", velocityForward);
    v.Field("alwaysRagdoll", alwaysRagdoll);
    v.Field("rigidbody", rigidbody);
    v.Field("runwayWidth", runwayWidth);
    v.Field("spawner", spawner);
    // A speed or width that cannot move a body is a content error, not a silent freeze.
    if (v.IsReading()) {
        // These checks must come after the Field calls, which fill in the values. The isfinite
        // test is needed for NaN, which would pass the comparison with zero.
        if (!std::isfinite(velocityForward) || velocityForward <= 0.0f) {
            // Only the message is limited to the first time; the value is replaced at every bad
            // read.
            if (Console::FirstTime("player:velocityForward"))
                Console::LogError("PlayerControl: velocityForward " +
                                  std::to_string(velocityForward) +
                                  " is not a positive speed; using 9");
            velocityForward = 9.0f;
        }
        if (!std::isfinite(runwayWidth) || runwayWidth <= 0.0f) {
            if (Console::FirstTime("player:runwayWidth"))
                Console::LogError("PlayerControl: runwayWidth " + std::to_string(runwayWidth) +
                                  " is not a positive width; using 5");
            runwayWidth = 5.0f;
        }
    }
}

BILLOW_COMPONENT(PlayerControl);

}  // namespace Game
