#pragma once
// Steps frames of exactly one fixed step (0.02 s) on a manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"

namespace PhysicsTest {

// Records every contact callback its object hears.
class ContactCounter : public Engine::Behaviour {
public:
    int triggerEnter = 0, triggerStay = 0, triggerExit = 0;
    int collisionEnter = 0, collisionStay = 0, collisionExit = 0;
    std::vector<std::string> log;  // "enter:Other", in order
    Engine::Collision lastCollision;
    void OnTriggerEnter(Engine::Collider* c) override { ++triggerEnter, Note("enter", c); }
    void OnTriggerStay(Engine::Collider* c) override { ++triggerStay; }
    void OnTriggerExit(Engine::Collider* c) override { ++triggerExit, Note("exit", c); }
    void OnCollisionEnter(const Engine::Collision& c) override {
        ++collisionEnter;
        lastCollision = c;
        Note("center", c.collider);
    }
    void OnCollisionStay(const Engine::Collision& c) override {
        ++collisionStay;
        lastCollision = c;
    }
    void OnCollisionExit(const Engine::Collision& c) override {
        ++collisionExit;
        Note("cexit", c.collider);
    }

private:
    void Note(const char* what, Engine::Collider* c) {
        log.push_back(std::string(what) + ":" + (c ? c->gameObject()->GetName() : "null"));
    }
};

class Fixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(0.02);
        Engine::Physics::Install();
        Engine::Physics::ResetLayerSettings();
        errors = Engine::Console::AddListener([this](Engine::LogLevel l, std::string_view m) {
            if (l == Engine::LogLevel::Error) errorLines.emplace_back(m);
        });
        Engine::EngineLoop::RunFrame();  // the first frame only starts the clock
    }
    void TearDown() override {
        errors.Disconnect();
        Engine::EngineLoop::Reset();
        Engine::Physics::ResetLayerSettings();
        Engine::EngineLoop::SetClock(nullptr);
        Engine::EngineLoop::SetFixedFrameTime(0.0);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Engine::EngineLoop::RunFrame();
    }
    int ErrorsContaining(const std::string& text) const {
        int n = 0;
        for (auto& l : errorLines) n += l.find(text) != std::string::npos;
        return n;
    }

    Engine::ManualClock clock;
    Engine::Connection errors;
    std::vector<std::string> errorLines;
};

}  // namespace PhysicsTest
