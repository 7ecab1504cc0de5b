#pragma once
// Plays an AnimatorController: holds its parameters, runs each layer's state machine, fires
// animation events and calls the drivers on its object.
//
// Events call the handler registered under the event's function name (RegisterMessage) on
// every behaviour of the object, like a message to the object; an event nobody handles is
// reported once. States advance after Update and the routines (the loop's OnUpdate), in game
// time or, with UnscaledTime, in real time.
//
// Enabling the object (or the animator) starts every layer again in its default state and
// restores the parameters' defaults, unless keepAnimatorStateOnDisable. A transition's new
// state fires its events from time 0 on the next advance.

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Component.h"

namespace Engine {

class IAnimatorDriver;

// Stored as a number in content files: 0 game time, 1 real time.
enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };

struct AnimatorStateInfo {
    std::string name;
    float normalizedTime = 0.0f;  // goes past 1 once a non-looping state is over
    float length = 0.0f;
    float speed = 1.0f;
    bool loop = false;
    bool IsName(std::string_view n) const { return name == n; }
};

class Animator final : public Component {
public:
    ~Animator() override;

    const std::shared_ptr<AnimatorController>& controller() const { return controller_; }
    // Starts over from the controller's defaults when the animator is active.
    void SetController(std::shared_ptr<AnimatorController> controller);
    // True once it has a controller and has been enabled with it.
    bool isInitialized() const { return initialized_; }

    // A multiplier on every state's speed; not finite or below 0 is refused (kept as it was).
    float speed() const { return speed_; }
    void SetSpeed(float s);
    AnimatorUpdateMode updateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode m) { updateMode_ = m; }
    bool keepAnimatorStateOnDisable() const { return keepStateOnDisable_; }
    void SetKeepAnimatorStateOnDisable(bool on) { keepStateOnDisable_ = on; }

    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // Jumps to a state. `layer` -1 finds the first layer that has it. `normalizedTime` is where
    // to start (0 the beginning); left out, a state already playing keeps its time and any
    // other starts at the beginning.
    void Play(std::string_view stateName, int layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());

    int layerCount() const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state being left during a blend (IsInTransition), else the current one.
    AnimatorStateInfo GetPreviousAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    // 0 to 1 through the current blend; 1 when not blending.
    float GetTransitionProgress(int layer) const;
    bool HasState(int layer, std::string_view stateName) const;

    // Advances every layer by `deltaTime` (before `speed`), fires due events and runs the
    // drivers. The engine calls it each frame; tests and tools may call it directly.
    void Update(float deltaTime);

    void Reflect(FieldVisitor& v) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationSystem;
    struct LayerRun {
        int state = 0;
        float time = 0.0f;    // seconds into the state
        bool entered = true;  // events at the start time are still due
        int previous = -1;
        float previousTime = 0.0f;
        float blendElapsed = 0.0f, blendDuration = 0.0f;
    };
    struct DueEvent {
        const AnimationEvent* event;
        const AnimatorState* state;
    };
    void Initialise();
    int Param(std::string_view name, AnimatorParameterType type) const;
    void WarnOnce(const std::string& key, const std::string& message) const;
    void AdvanceLayer(size_t index, float dt, std::vector<DueEvent>& due);
    static void CollectEvents(const AnimatorState& s, float from, float to, bool inclusiveFrom,
                              std::vector<DueEvent>& due);
    bool ConditionsHold(const AnimatorTransition& t) const;
    void FireEvents(const std::vector<DueEvent>& due);
    AnimatorStateInfo Info(int layer, int state, float time) const;

    std::shared_ptr<AnimatorController> controller_;
    float speed_ = 1.0f;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
    bool keepStateOnDisable_ = false;

    bool initialized_ = false;
    std::vector<float> values_;
    std::vector<LayerRun> layers_;
    mutable std::unordered_set<std::string> warned_;
    int systemSlot_ = -1;
    // The object's drivers, found again only when its components change (they are only ever
    // added at the end, so the count and the last one tell).
    struct Driver {
        Ref<Component> owner;
        IAnimatorDriver* driver;
    };
    std::vector<Driver> drivers_;
    size_t driversCount_ = ~size_t(0);
    uint64_t driversLast_ = 0;
};

}  // namespace Engine
