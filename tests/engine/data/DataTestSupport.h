#pragma once
// Components, data assets and a fixture shared by the content-file tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/data/DataAsset.h"
#include "support/EngineFixture.h"

namespace DataTest {

struct Tuning {
    float speed = 1.0f;
    int32_t count = 2;
    std::vector<Engine::Vector3> points;
    void Reflect(Engine::FieldVisitor& v) {
        v.Field("speed", speed);
        v.Field("count", count);
        v.Field("points", points);
    }
};

class Palette final : public Engine::DataAsset {
public:
    Engine::Color tint{1, 1, 1, 1};
    std::string label = "plain";
    std::shared_ptr<Palette> fallback;
    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("tint", tint);
        v.Field("label", label);
        v.Field("fallback", fallback);
    }
};

enum class Mode { Walk = 0, Run = 1, Fly = 2 };

// Every kind of field the visitors know, and a record of what Awake saw.
class Probe final : public Engine::Behaviour {
public:
    bool flag = false;
    int32_t count = 7;
    int64_t big = 0;
    float speed = 1.5f;
    double precise = 0.25;
    std::string label = "default";
    Engine::Vector2 v2;
    Engine::Vector3 v3;
    Engine::Vector4 v4;
    Engine::Quaternion rot;
    Engine::Color tint;
    Engine::Rect area;
    Mode mode = Mode::Walk;
    Tuning tuning;
    std::vector<int32_t> numbers;
    std::vector<Tuning> tunings;
    Engine::Ref<Engine::GameObject> target;
    Engine::Ref<Engine::Transform> follow;
    Engine::Ref<Probe> peer;
    std::vector<Engine::Ref<Engine::GameObject>> targets;
    std::shared_ptr<Palette> palette;
    std::vector<std::shared_ptr<Palette>> palettes;

    // What Awake found: the target's name, or "" when the reference was not set yet.
    std::string targetAtAwake = "<not awoken>";
    static std::vector<std::string>& AwakeLog();

    void Reflect(Engine::FieldVisitor& v) override {
        v.Field("flag", flag);
        v.Field("count", count);
        v.Field("big", big);
        v.Field("speed", speed);
        v.Field("precise", precise);
        v.Field("label", label);
        v.Field("v2", v2);
        v.Field("v3", v3);
        v.Field("v4", v4);
        v.Field("rot", rot);
        v.Field("tint", tint);
        v.Field("area", area);
        v.Field("mode", mode);
        v.Field("tuning", tuning);
        v.Field("numbers", numbers);
        v.Field("tunings", tunings);
        v.Field("target", target);
        v.Field("follow", follow);
        v.Field("peer", peer);
        v.Field("targets", targets);
        v.Field("palette", palette);
        v.Field("palettes", palettes);
    }
    void Awake() override {
        targetAtAwake = target ? target->GetName() : "";
        AwakeLog().push_back(gameObject()->GetName());
    }
};

// The engine fixture with a private content folder the case writes into.
class DataFixture : public BillowTest::EngineFixture {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file below the content folder (folders are created).
    void WriteContent(const std::string& path, const std::string& text);
    std::string ContentPath(const std::string& path) const { return (dir / path).string(); }

    std::filesystem::path dir;
};

}  // namespace DataTest
