#pragma once
// A fresh engine per test: a manual clock that advances 1/60 s per frame, and a full reset of
// scenes, routines, queues and time before and after.

#include <gtest/gtest.h>

#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace BillowTest {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Engine::SceneManager::CreateScene("Test");
    }
    void TearDown() override {
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(nullptr);
        Engine::EngineLoop::SetFixedFrameTime(0.0);
    }
    void RunFrames(int n) {
        for (int i = 0; i < n; ++i) Engine::EngineLoop::RunFrame();
    }
    Engine::ManualClock clock;
};

}  // namespace BillowTest
