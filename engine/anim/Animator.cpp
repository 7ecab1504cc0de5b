/*
 * Plays a controller's state machine, one LayerRun per layer, with all parameters kept as floats
 * in values_. Initialise must have filled both before parameters or states can be used;
 * SetController and OnEnable see to that. Update advances all layers first and only collects the
 * animation events they pass, then fires those events, then runs the drivers on the same object.
 * This order lets handlers call Play, switch controllers or disable the object without disturbing
 * a layer in mid-advance. Misuse is reported through WarnOnce and otherwise ignored.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/anim/AnimationSystem.h"
#include "engine/anim/IAnimatorDriver.h"
#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"

namespace Engine {

BILLOW_COMPONENT(Animator);

namespace {
// More loops than this in one advance (a tiny looping state and a long frame) fire their
// events once per loop only up to here; the time itself still advances fully.
constexpr int kMaxLoopsPerAdvance = 64;

// A state without length counts as finished from the start, which also avoids a division by zero.
float Normalized(const AnimatorState& s, float time) {
    return s.length > 0.0f ? time / s.length : 1.0f;
}
}  // namespace

Animator::~Animator() {
    // The slot test also keeps Get from creating the system just for an animator that never
    // joined.
    if (systemSlot_ >= 0) AnimationSystem::Get().Remove(this);
}

void Animator::SetSpeed(float s) {
    // Zero is accepted and freezes the animator; a refused value leaves the old speed in place.
    if (!std::isfinite(s) || s < 0.0f) {
        WarnOnce("speed", "Animator on '" + (gameObject() ? gameObject()->GetName() : "?") +
                              "' refused the speed " + std::to_string(s));
        return;
    }
    speed_ = s;
}

void Animator::WarnOnce(const std::string& key, const std::string& message) const {
    // One message per key for each animator, so a mistake repeated every frame does not flood the
    // console. Keys that contain a name keep different parameters or states apart.
    if (warned_.insert(key).second) Console::LogWarning(message, this);
}

void Animator::SetController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    initialized_ = false;
    values_.clear();
    layers_.clear();
    // An inactive animator only stores the controller; OnEnable initialises it later, because
    // initialized_ is now false.
    if (controller_ && isActiveAndEnabled()) Initialise();
}

void Animator::Initialise() {
    const AnimatorController& c = *controller_;
    values_.resize(c.parameters.size());
    for (size_t i = 0; i < c.parameters.size(); ++i) values_[i] = c.parameters[i].defaultValue;
    layers_.assign(c.layers.size(), LayerRun{});
    for (size_t i = 0; i < c.layers.size(); ++i) layers_[i].state = c.layers[i].defaultState;
    initialized_ = true;
}

void Animator::OnEnable() {
    // Without keepStateOnDisable_, enabling starts over with default parameters and default
    // states; with it, the animator goes on where it stopped.
    if (controller_ && (!initialized_ || !keepStateOnDisable_)) Initialise();
    AnimationSystem::Get().Add(this);
}

void Animator::OnDisable() {
    if (systemSlot_ >= 0) AnimationSystem::Get().Remove(this);
}

void Animator::Reflect(FieldVisitor& v) {
    v.Field("controller", controller_);
    // Fields are bound directly, so a loaded speed does not pass SetSpeed's check; Update checks
    // it again.
    v.Field("speed", speed_);
    v.Field("updateMode", updateMode_);
    v.Field("keepAnimatorStateOnDisable", keepStateOnDisable_);
}

// ---------------------------------------------------------------------------------------------
// Parameters

int Animator::Param(std::string_view name, AnimatorParameterType type) const {
    // Turns a name into an index into values_. An unknown name, another type or an uninitialised
    // animator gives -1, on which setters do nothing and getters return false or zero.
    const std::string who = "Animator on '" + (gameObject() ? gameObject()->GetName() : "?") + "'";
    if (!initialized_) {
        WarnOnce("#uninitialised", who + " is not playing a controller; parameter '" +
                                       std::string(name) + "' ignored");
        return -1;
    }
    int i = controller_->FindParameter(name);
    if (i < 0) {
        WarnOnce("#param " + std::string(name),
                 who + ": parameter '" + std::string(name) + "' does not exist");
        return -1;
    }
    if (controller_->parameters[size_t(i)].type != type) {
        WarnOnce("#type " + std::string(name),
                 who + ": parameter '" + std::string(name) + "' has another type");
        return -1;
    }
    return i;
}

void Animator::SetBool(std::string_view name, bool value) {
    // A bool is stored as 1 or 0, which the If and IfNot conditions compare with zero.
    if (int i = Param(name, AnimatorParameterType::Bool); i >= 0) values_[size_t(i)] = value;
}
bool Animator::GetBool(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[size_t(i)] != 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
    // A NaN would pass NotEqual and fail Greater, Less and Equals whatever the threshold, so it
    // must not get into values_.
    if (!std::isfinite(value)) {
        WarnOnce("#nan " + std::string(name),
                 "Animator on '" + (gameObject() ? gameObject()->GetName() : "?") +
                     "': refused a non-finite value for '" + std::string(name) + "'");
        return;
    }
    if (int i = Param(name, AnimatorParameterType::Float); i >= 0) values_[size_t(i)] = value;
}
float Animator::GetFloat(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[size_t(i)] : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) {
    // Kept as a float, which holds whole numbers exactly up to 16777216 in size.
    if (int i = Param(name, AnimatorParameterType::Int); i >= 0) values_[size_t(i)] = float(value);
}
int Animator::GetInteger(std::string_view name) const {
    int i = Param(name, AnimatorParameterType::Int);
    return i >= 0 ? int(values_[size_t(i)]) : 0;
}
void Animator::SetTrigger(std::string_view name) {
    // Stays set until a transition that tests it is taken, ResetTrigger is called or the animator
    // is initialised anew.
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = 1.0f;
}
void Animator::ResetTrigger(std::string_view name) {
    if (int i = Param(name, AnimatorParameterType::Trigger); i >= 0) values_[size_t(i)] = 0.0f;
}

// ---------------------------------------------------------------------------------------------
// States

int Animator::layerCount() const {
    return initialized_ ? int(layers_.size()) : 0;
}

bool Animator::HasState(int layer, std::string_view stateName) const {
    // Asks the controller and not the running layers, so it also works before the animator is
    // initialised.
    if (!controller_ || layer < 0 || layer >= int(controller_->layers.size())) return false;
    return controller_->layers[size_t(layer)].FindState(stateName) >= 0;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    const std::string who = "Animator on '" + (gameObject() ? gameObject()->GetName() : "?") + "'";
    if (!initialized_) {
        WarnOnce("#uninitialised-play", who + " is not playing a controller; Play('" +
                                            std::string(stateName) + "') ignored");
        return;
    }
    int state = -1;
    // A negative layer means any: the layers are searched in order, and the first that has the
    // state is written back to layer. A layer past the end leaves state at -1 and ends in the
    // warning.
    if (layer < 0) {
        for (size_t l = 0; l < controller_->layers.size() && state < 0; ++l)
            if ((state = controller_->layers[l].FindState(stateName)) >= 0) layer = int(l);
    } else if (layer < int(controller_->layers.size())) {
        state = controller_->layers[size_t(layer)].FindState(stateName);
    }
    if (state < 0) {
        WarnOnce("#play " + std::string(stateName) + "@" + std::to_string(layer),
                 who + ": Play found no state '" + std::string(stateName) + "' in layer " +
                     std::to_string(layer));
        return;
    }
    const AnimatorState& s = controller_->layers[size_t(layer)].states[size_t(state)];
    LayerRun& run = layers_[size_t(layer)];
    // Negative infinity asks to keep the current time. If the state is already playing, only a
    // running blend is cut short; its time and events go on undisturbed.
    const bool keepTime = std::isinf(normalizedTime) && normalizedTime < 0.0f;
    if (keepTime && run.state == state) {
        run.previous = -1;
        run.blendElapsed = run.blendDuration = 0.0f;
        return;
    }
    // With another state there is no time to keep, so it starts at 0, as it does for NaN and
    // positive infinity.
    float t = keepTime || !std::isfinite(normalizedTime) ? 0.0f : normalizedTime;
    // A fresh run drops any blend, so Play is a hard cut.
    run = LayerRun{};
    run.state = state;
    // Normalised time becomes seconds: 1.5 in a state of length 2 starts at 3, halfway through its
    // second loop.
    run.time = t < 0.0f ? 0.0f : t * s.length;
    // Lets the next advance include an event that lies exactly on the start time.
    run.entered = true;
}

AnimatorStateInfo Animator::Info(int layer, int state, float time) const {
    AnimatorStateInfo info;
    if (!initialized_ || layer < 0 || layer >= int(layers_.size()) || state < 0) return info;
    const AnimatorState& s = controller_->layers[size_t(layer)].states[size_t(state)];
    info.name = s.name;
    info.length = s.length;
    info.speed = s.speed;
    info.loop = s.loop;
    // Not wrapped for loops: 2.5 means halfway through the third loop.
    info.normalizedTime = Normalized(s, time);
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRun& run = layers_[size_t(layer)];
    return Info(layer, run.state, run.time);
}

AnimatorStateInfo Animator::GetPreviousAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= layerCount()) return {};
    const LayerRun& run = layers_[size_t(layer)];
    if (IsInTransition(layer)) return Info(layer, run.previous, run.previousTime);
    // Outside a transition the current state stands in for the previous one.
    return Info(layer, run.state, run.time);
}

bool Animator::IsInTransition(int layer) const {
    if (layer < 0 || layer >= layerCount()) return false;
    const LayerRun& run = layers_[size_t(layer)];
    // True only when blendDuration is greater than blendElapsed, and so above zero;
    // GetTransitionProgress relies on this for its division.
    return run.previous >= 0 && run.blendElapsed < run.blendDuration;
}

float Animator::GetTransitionProgress(int layer) const {
    // Without a transition the current state has full weight, hence 1.
    if (!IsInTransition(layer)) return 1.0f;
    const LayerRun& run = layers_[size_t(layer)];
    return run.blendElapsed / run.blendDuration;
}

// ---------------------------------------------------------------------------------------------
// Advance

void Animator::CollectEvents(const AnimatorState& s, float from, float to, bool inclusiveFrom,
                             std::vector<DueEvent>& due) {
    if (s.events.empty()) return;
    // The window leaves out its start and includes its end, so an event exactly on the border of
    // two advances fires in the first and not again in the second. On entering a state the start
    // counts too, or an event at time 0 would be lost.
    auto inWindow = [&](float t) { return (inclusiveFrom ? t >= from : t > from) && t <= to; };
    if (!s.loop || s.length <= 0.0f) {
        for (const AnimationEvent& e : s.events)
            if (inWindow(e.time)) due.push_back({&e, &s});
        return;
    }
    // Loops are numbered from 0, and each shifts the events by its start time. With length 2, a
    // window from 3.5 to 6.1 covers loops 1 to 3; an event at 0.5 falls at 2.5, 4.5 and 6.5, and
    // only 4.5 is due.
    const float first = std::floor(from / s.length);
    const float last = std::floor(to / s.length);
    for (float k = first; k <= last && k - first < kMaxLoopsPerAdvance; k += 1.0f)
        for (const AnimationEvent& e : s.events)
            if (inWindow(k * s.length + e.time)) due.push_back({&e, &s});
}

// All conditions must hold. A transition without conditions passes, so it depends on its exit time
// alone, or is taken at once if it has none.
bool Animator::ConditionsHold(const AnimatorTransition& t) const {
    for (const AnimatorCondition& c : t.conditions) {
        // parameterIndex is not checked here, so the controller must hold indexes that fit its
        // parameter list.
        const float v = values_[size_t(c.parameterIndex)];
        bool ok = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                ok = v != 0.0f;
                break;
            case AnimatorConditionMode::IfNot:
                ok = v == 0.0f;
                break;
            case AnimatorConditionMode::Greater:
                ok = v > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                ok = v < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                ok = v == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                ok = v != c.threshold;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::AdvanceLayer(size_t index, float dt, std::vector<DueEvent>& due) {
    const AnimatorLayer& layer = controller_->layers[index];
    LayerRun& run = layers_[index];
    const AnimatorState& s = layer.states[size_t(run.state)];

    // Time and the events it passes. A non-looping state keeps counting past its end (its
    // normalised time goes over 1) but has no events there.
    const float from = run.time;
    const float to = from + dt * s.speed;
    // Cut off at the end of a state that plays once. In later advances the start already lies at
    // or past this limit, so the window is empty.
    const float eventsTo = s.loop ? to : std::min(to, s.length);
    // The entered flag matters when dt or the speed is zero: events at the start of a new state
    // are still collected.
    if (run.entered || to > from) CollectEvents(s, from, eventsTo, run.entered, due);
    run.entered = false;
    run.time = to;
    // The blend runs on the animator's time, not on the speed of either state. The outgoing state
    // moves on at its own speed but fires no more events.
    if (run.previous >= 0) {
        run.blendElapsed += dt;
        run.previousTime += dt * layer.states[size_t(run.previous)].speed;
        if (run.blendElapsed >= run.blendDuration) run.previous = -1;
    }

    // At most one transition per advance: "Any" first, then the state's own in file order.
    const float n0 = Normalized(s, from), n1 = Normalized(s, to);
    for (const AnimatorTransition& t : layer.transitions) {
        // A negative from means "Any"; such a transition skips the state already playing unless it
        // may restart it.
        if (t.from >= 0 && t.from != run.state) continue;
        if (t.from < 0 && t.to == run.state && !t.canTransitionToSelf) continue;
        // The floors rise when an exit point is passed. With exit time 0.75, going from 1.7 to 1.8
        // gives floors 0 and 1, so it is reached; going on to 1.9 gives 1 and 1. The first test
        // guards exit times above 1: with 1.75, going from 0.7 to 0.8 also raises the floor, from
        // -2 to -1, a loop too early.
        if (t.hasExitTime) {
            // A looping state offers its exit time once per loop, in the advance that passes
            // it; a state that plays once offers it from then on.
            const bool reached =
                s.loop && s.length > 0.0f
                    ? n1 >= t.exitTime && std::floor(n1 - t.exitTime) > std::floor(n0 - t.exitTime)
                    : n1 >= t.exitTime;
            if (!reached) continue;
        }
        if (!ConditionsHold(t)) continue;
        // Only a transition that is taken uses up its triggers. The parameters are shared by all
        // layers, so a trigger consumed in layer 0 is no longer set when layer 1 is advanced.
        for (const AnimatorCondition& c : t.conditions)
            if (controller_->parameters[size_t(c.parameterIndex)].type ==
                AnimatorParameterType::Trigger)
                values_[size_t(c.parameterIndex)] = 0.0f;
        run.previous = run.state;
        run.previousTime = run.time;
        run.blendElapsed = 0.0f;
        run.blendDuration = t.duration;
        // With no duration it is a cut: no previous state is kept and IsInTransition stays false.
        if (t.duration <= 0.0f) run.previous = -1;
        run.state = t.to;
        // The new state starts at 0, whatever part of dt lay beyond the exit time; its events come
        // with the next advance.
        run.time = 0.0f;
        run.entered = true;
        // The loop has to end here, because s, n0 and n1 still describe the state just left.
        break;
    }
}

void Animator::FireEvents(const std::vector<DueEvent>& due) {
    Ref<Animator> self(this);
    for (const DueEvent& d : due) {
        // A handler may switch the object off or destroy it: the rest is not due any more.
        if (!self || IsDestroying() || !gameObject() || gameObject()->IsDestroying() ||
            !isActiveAndEnabled())
            return;
        bool handled = false;
        // Copy the list: a handler may add or remove components.
        std::vector<Behaviour*> receivers;
        for (auto& c : gameObject()->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && !c->IsDestroying())
                receivers.push_back(b);
        // All behaviours with a handler of that name get the event, not just the first.
        for (Behaviour* b : receivers) {
            const Behaviour::MessageHandler* h = b->FindMessage(d.event->functionName);
            if (!h) continue;
            // Set before the call, so a handler that throws logs its error without also being
            // reported as missing.
            handled = true;
            Behaviour::MessageHandler call = *h;  // the handler may unregister itself
            try {
                call(d.event->parameter);
            } catch (const std::exception& e) {
                Console::LogError("Animation event '" + d.event->functionName + "' on '" +
                                      gameObject()->GetName() + "' failed: " + e.what(),
                                  this);
            }
        }
        if (!handled)
            WarnOnce("#event " + d.event->functionName,
                     "Animation event '" + d.event->functionName + "' of state '" + d.state->name +
                         "' on '" + gameObject()->GetName() + "' has no receiver");
    }
}

void Animator::Update(float deltaTime) {
    if (!initialized_ || !controller_) return;
    // A bad frame time counts as 0, so the advance still runs and can take transitions or collect
    // the events of a state just entered.
    if (!std::isfinite(deltaTime) || deltaTime < 0.0f) deltaTime = 0.0f;
    if (!std::isfinite(speed_) || speed_ < 0.0f) {  // only a content file can set one
        WarnOnce("speed", "Animator on '" + (gameObject() ? gameObject()->GetName() : "?") +
                              "' has the speed " + std::to_string(speed_) + "; it plays at 1");
        speed_ = 1.0f;
    }
    const float dt = deltaTime * speed_;
    // Held for the whole advance: a handler may swap the controller.
    std::shared_ptr<AnimatorController> keep = controller_;
    // Each item points at an event and a state inside the controller, so the list is usable only
    // while keep holds that controller.
    std::vector<DueEvent> due;
    // All layers move before a handler runs, so handlers see the whole animator at its new time.
    for (size_t i = 0; i < layers_.size(); ++i) AdvanceLayer(i, dt, due);
    FireEvents(due);

    Ref<Animator> self(this);
    // After a handler has disabled the animator or swapped its controller, the drivers are left
    // out for this frame.
    if (!self || !gameObject() || !isActiveAndEnabled() || controller_ != keep) return;
    const auto& comps = gameObject()->components();
    const uint64_t last = comps.empty() ? 0 : comps.back()->GetInstanceID();
    // Finding drivers takes a cast per component, so the list is kept while the count and the last
    // component's id stay the same. Replacing the last component keeps the count but changes the
    // id.
    if (comps.size() != driversCount_ || last != driversLast_) {
        driversCount_ = comps.size();
        driversLast_ = last;
        drivers_.clear();
        for (auto& c : comps)
            if (auto* d = dynamic_cast<IAnimatorDriver*>(c.get())) drivers_.push_back({c.get(), d});
    }
    if (drivers_.empty()) return;
    // A driver may add components (and so refill the list): walk a copy.
    const std::vector<Driver> drivers = drivers_;
    // Each owner is looked up again just before its turn, since an earlier driver may have
    // destroyed it. Drivers get dt with the animator's speed applied, but not the speed of a
    // state.
    for (const Driver& d : drivers)
        if (Component* c = d.owner.Get(); c && !c->IsDestroying()) d.driver->Drive(*this, dt);
}

}  // namespace Engine
