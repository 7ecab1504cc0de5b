#pragma once
// Steps frames of exactly one fixed step (0.02 s) on a manual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Physics.h"
#include "support/EngineFixture.h"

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

// The engine fixture with frames of exactly one fixed step and physics installed.
class Fixture : public BillowTest::EngineFixture {
protected:
    Fixture() : EngineFixture(0.02) {}
    void SetUp() override {
        BillowTest::EngineFixture::SetUp();
        Engine::Physics::Install();
        Engine::Physics::ResetLayerSettings();
        Engine::EngineLoop::RunFrame();  // the first frame only starts the clock
    }
    void TearDown() override {
        BillowTest::EngineFixture::TearDown();
        Engine::Physics::ResetLayerSettings();
    }
    void Steps(int n) { RunFrames(n); }
    int ErrorsContaining(const std::string& text) const {
        return int(log.Count(Engine::LogLevel::Error, text));
    }
};

}  // namespace PhysicsTest
