// Cost of reading and building a level-sized scene file: 1,000 objects in a two-level tree, each
// with a transform and a behaviour with a handful of fields, a third of them referring to a
// sibling.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Json.h"
#include "engine/data/SceneFile.h"

using namespace Engine;

namespace {

class Pickup final : public Behaviour {
public:
    float value = 1;
    int32_t lane = 0;
    std::string label;
    Color tint;
    Ref<GameObject> next;
    void Reflect(FieldVisitor& v) override {
        v.Field("value", value);
        v.Field("lane", lane);
        v.Field("label", label);
        v.Field("tint", tint);
        v.Field("next", next);
    }
};
BILLOW_COMPONENT(Pickup);

// 10 groups of 99 children each, plus the 10 group roots: 1,000 objects.
std::string LevelText() {
    Json roots = Json::array();
    int64_t id = 1;
    for (int g = 0; g < 10; ++g) {
        Json group = {{"id", id++}, {"name", "Group " + std::to_string(g)}};
        Json children = Json::array();
        for (int i = 0; i < 99; ++i) {
            Json fields = {
                {"value", i * 0.5}, {"lane", i % 3}, {"label", "gem"}, {"tint", "#FFAD37"}};
            if (i % 3 == 0 && i + 1 < 99) fields["next"] = {{"ref", id + 1}};
            children.push_back(
                {{"id", id++},
                 {"name", "Gem"},
                 {"transform",
                  {{"localPosition", {i % 3 - 1, 0.5, i * 2.0}},
                   {"localRotation", {{"euler", {0, 45, 0}}}}}},
                 {"components", Json::array({{{"type", "Pickup"}, {"fields", fields}}})}});
        }
        group["children"] = std::move(children);
        roots.push_back(std::move(group));
    }
    return Json{{"objects", roots}}.dump();
}

void BM_SceneLoad1000Objects(benchmark::State& state) {
    const std::string text = LevelText();
    EngineLoop::Reset();
    Scene* scene = SceneManager::CreateScene("Bench");
    for (auto _ : state) {
        auto doc = SceneFile::Parse("bench/Level.scene.json", text);
        auto built = SceneFile::Build(*doc, scene, nullptr);
        benchmark::DoNotOptimize(built.roots.data());
        state.PauseTiming();
        for (GameObject* root : built.roots) Object::DestroyImmediate(root);
        state.ResumeTiming();
    }
    state.counters["objects"] = 1000;
    EngineLoop::Reset();
}
BENCHMARK(BM_SceneLoad1000Objects)->Unit(benchmark::kMillisecond);

// The reading and checking part alone (JSON syntax, keys, ids, component types).
void BM_SceneParse1000Objects(benchmark::State& state) {
    const std::string text = LevelText();
    for (auto _ : state) {
        auto doc = SceneFile::Parse("bench/Level.scene.json", text);
        benchmark::DoNotOptimize(doc.get());
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_SceneParse1000Objects)->Unit(benchmark::kMillisecond);

}  // namespace
