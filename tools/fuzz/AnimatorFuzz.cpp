// libFuzzer harness for animator controller files (content/animators). The input is the
// controller's JSON, optionally followed by a NUL byte and bytes that drive an animator playing
// it (parameters set, time advanced). An accepted controller only names states and parameters
// it has; playing it keeps every layer in one of its states with finite times, and fires only
// the events the controller declares.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"

using Engine::AnimatorController;

namespace {
// Traps on the first broken promise of a loaded controller. It runs before Play, so a fault in
// loading shows up here and not as a stray failure during playback.
void CheckController(const AnimatorController& c) {
    for (const auto& layer : c.layers) {
        const int states = int(layer.states.size());
        if (states == 0 || layer.defaultState < 0 || layer.defaultState >= states) __builtin_trap();
        bool pastAny = false;
        for (const auto& t : layer.transitions) {
            // A source of -1 stands for "Any", while the target must be a real state: with 3
            // states, from may be -1 to 2 and to only 0 to 2.
            if (t.from >= states || t.from < -1 || t.to < 0 || t.to >= states) __builtin_trap();
            // Latches at the first transition with a real source, so sources -1, -1, 0, 2 pass and
            // -1, 0, -1 trap.
            if (t.from >= 0) pastAny = true;
            if (t.from < 0 && pastAny) __builtin_trap();  // "Any" transitions come first
            if (!std::isfinite(t.exitTime) || !std::isfinite(t.duration)) __builtin_trap();
            for (const auto& cond : t.conditions)
                if (cond.parameterIndex < 0 || cond.parameterIndex >= int(c.parameters.size()) ||
                    c.parameters[size_t(cond.parameterIndex)].name != cond.parameter)
                    __builtin_trap();
        }
        for (const auto& s : layer.states) {
            // A length of zero is accepted, and so is a negative speed; only a negative length or
            // a non-finite value traps.
            if (!std::isfinite(s.length) || s.length < 0 || !std::isfinite(s.speed))
                __builtin_trap();
            // Events must be in time order, though several may share one time.
            for (size_t i = 0; i < s.events.size(); ++i)
                if (i > 0 && s.events[i].time < s.events[i - 1].time) __builtin_trap();
        }
    }
}

// Takes every event the controller declares, and checks that only declared ones arrive.
class EventTaker final : public Engine::Behaviour {
public:
    // Each handler looks in the whole set when it is called, so the order of registration doesn't
    // matter. The name and argument are matched as a pair: with Step/"left" and Step/"right"
    // declared, either argument passes for Step, but "up" traps.
    void Listen(const AnimatorController& c) {
        for (const auto& layer : c.layers)
            for (const auto& s : layer.states)
                for (const auto& e : s.events) {
                    declared_.emplace(e.functionName, e.parameter);
                    const std::string name = e.functionName;
                    RegisterMessage(name, [this, name](const std::string& argument) {
                        if (!declared_.count({name, argument})) __builtin_trap();
                    });
                }
    }

private:
    std::set<std::pair<std::string, std::string>> declared_;
};

// Plays the controller on a temporary object. The handlers are registered before the animator gets
// its controller, so that no declared event can come too early for them.
void Play(const std::shared_ptr<AnimatorController>& c, std::string_view drive) {
    Engine::GameObject* go = Engine::GameObject::Create("Animated");
    auto* taker = go->AddComponent<EventTaker>();
    taker->Listen(*c);
    auto* animator = go->AddComponent<Engine::Animator>();
    animator->SetController(c);
    // Input is taken in pairs of bytes; a last odd byte is ignored, and an empty drive only sets
    // the controller up and tears it down.
    for (size_t i = 0; i + 1 < drive.size(); i += 2) {
        // The first byte does double duty: modulo the parameter count it picks the parameter, and
        // its top bit picks the time scale. With 3 parameters, 0x85 (133) picks index 1 and the
        // long scale, so a value of 8 advances 2 seconds; without the top bit it would be 1/30
        // second.
        const uint8_t what = uint8_t(drive[i]), value = uint8_t(drive[i + 1]);
        if (!c->parameters.empty()) {
            const auto& p = c->parameters[what % c->parameters.size()];
            switch (p.type) {
                case Engine::AnimatorParameterType::Float:
                    // Maps 0..255 to -8..7.9375 in steps of 1/16, so both signs and exact zero
                    // (128) can be reached.
                    animator->SetFloat(p.name, float(int(value) - 128) / 16.0f);
                    break;
                case Engine::AnimatorParameterType::Int:
                    animator->SetInteger(p.name, int(value) - 128);
                    break;
                case Engine::AnimatorParameterType::Bool:
                    animator->SetBool(p.name, value & 1);
                    break;
                case Engine::AnimatorParameterType::Trigger:
                    animator->SetTrigger(p.name);
                    break;
            }
        }
        // Steps from a frame to a long stall.
        animator->Update(float(value) * (what & 0x80 ? 0.25f : 1.0f / 240.0f));
        for (int l = 0; l < animator->layerCount(); ++l) {
            const auto& layer = c->layers[size_t(l)];
            Engine::AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(l);
            if (layer.FindState(info.name) < 0 || !std::isfinite(info.normalizedTime))
                __builtin_trap();
            float progress = animator->GetTransitionProgress(l);
            // Written as a negated range test so that NaN, which fails every comparison, traps as
            // well.
            if (!(progress >= 0.0f && progress <= 1.0f)) __builtin_trap();
        }
    }
    // The scene is shared by all inputs, so the object must go now or objects would pile up from
    // run to run.
    Engine::Object::DestroyImmediate(go);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libFuzzer calls this once before the first input, so the engine reset and the scene are not
    // repeated for each one.
    Engine::Console::SetEcho(false);
    Engine::EngineLoop::Reset();
    Engine::SceneManager::CreateScene("Fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Only the first NUL splits the input, so the drive bytes may hold zeros themselves.
    size_t split = input.find('\0');
    std::shared_ptr<AnimatorController> controller;
    try {
        controller = AnimatorController::LoadFromText(input.substr(0, split), "fuzz.animator.json");
    } catch (const Engine::ContentError& e) {
        // A refusal must give a reason. Only ContentError counts as a refusal; another exception
        // type escapes and ends the run as a finding.
        if (e.reason().empty()) __builtin_trap();
        return 0;
    }
    CheckController(*controller);
    // The npos case needs its own branch: npos + 1 wraps to 0, which would replay the whole JSON
    // text as drive bytes.
    Play(controller,
         split == std::string_view::npos ? std::string_view() : input.substr(split + 1));
    return 0;
}
