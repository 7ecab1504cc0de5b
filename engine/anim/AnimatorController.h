#pragma once
// An animation controller asset: typed parameters and, per layer, states with lengths and
// timed events, and transitions taken on conditions. Loaded from JSON in content/animators:
//
//   {"parameters": [{"name": "Active", "type": "Bool", "default": false}, ...],
//    "layers": [{"name": "Base", "defaultState": "Hidden",
//                "states": [{"name": "Exit", "length": 0.3, "loop": false, "speed": 1,
//                            "events": [{"time": 0.3, "function": "Deactivate",
//                                        "parameter": ""}]}, ...],
//                "transitions": [{"from": "Shown", "to": "Exit", "duration": 0,
//                                 "hasExitTime": false, "exitTime": 1,
//                                 "conditions": [{"parameter": "Active", "mode": "IfNot"}]},
//                                {"from": "Any", "to": "Fail", ...}]}]}
//
// Event times are seconds into the state. A transition from "Any" can leave every state.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace Engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Bool;
    float defaultValue = 0.0f;  // bools and triggers: non-zero is set
};

struct AnimationEvent {
    float time = 0.0f;  // seconds into the state
    std::string functionName;
    std::string parameter;  // handed to the handler as its argument
};

enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    std::string parameter;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
    int parameterIndex = -1;  // resolved at load
};

struct AnimatorTransition {
    int from = -1;  // state index, -1 for any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;             // normalised time of the source state
    float duration = 0.0f;             // seconds of blend
    bool canTransitionToSelf = false;  // "Any" transitions only
};

struct AnimatorState {
    std::string name;
    float length = 1.0f;  // seconds; 0 is a pose held without time
    float speed = 1.0f;
    bool loop = false;
    std::vector<AnimationEvent> events;  // sorted by time
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;  // "Any" first, then in file order
    int FindState(std::string_view name) const;
};

class AnimatorController final : public Asset {
public:
    static constexpr const char* kAssetTypeName = "AnimatorController";

    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;

    int FindParameter(std::string_view name) const;

    // Throws ContentError naming the file and the place of the first problem.
    static std::shared_ptr<AnimatorController> LoadFromText(std::string_view json,
                                                            const std::string& fileName);
    static std::shared_ptr<AnimatorController> LoadFromFile(const std::string& path);
    // A controller in content/ by its path there ("animators/Screen.animator.json"), through
    // the asset database: loaded once and shared by every animator that asks for it.
    static std::shared_ptr<AnimatorController> Load(const std::string& contentPath);
};

}  // namespace Engine
