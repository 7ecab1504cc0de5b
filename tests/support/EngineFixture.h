#pragma once
// A fresh engine per test: a manual clock that advances a fixed time per frame (1/60 s unless
// a fixture says otherwise), a full reset of scenes, routines, queues and time before and
// after, and the console lines of the test kept in `log`.

#include <gtest/gtest.h>

#include <string_view>

#include "engine/core/Clock.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "support/LogCapture.h"

namespace BillowTest {

class EngineFixture : public ::testing::Test {
protected:
    explicit EngineFixture(double frameTime = 1.0 / 60.0) : frameTime_(frameTime) {}
    void SetUp() override {
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(frameTime_);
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
    // Warnings and errors of this test that contain `needle`.
    int CountProblems(std::string_view needle) const { return int(log.CountProblems(needle)); }

    Engine::ManualClock clock;
    LogCapture log;

private:
    double frameTime_;
};

}  // namespace BillowTest
