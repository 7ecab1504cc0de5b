#pragma once
// A fresh engine whose frames last exactly 0.05 s, with the warnings and errors logged kept.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"

namespace AnimTest {

class Fixture : public ::testing::Test {
protected:
    static constexpr float kFrame = 0.05f;
    void SetUp() override {
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(kFrame);
        Engine::SceneManager::CreateScene("Test");
        listener = Engine::Console::AddListener([this](Engine::LogLevel l, std::string_view m) {
            if (l != Engine::LogLevel::Info) problems.emplace_back(m);
        });
    }
    void TearDown() override {
        listener.Disconnect();
        Engine::EngineLoop::Reset();
        Engine::Time::SetTimeScale(1.0f);
        Engine::EngineLoop::SetClock(nullptr);
        Engine::EngineLoop::SetFixedFrameTime(0.0);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::EngineLoop::RunFrame();
    }
    int ProblemsContaining(const std::string& text) const {
        int n = 0;
        for (auto& l : problems) n += l.find(text) != std::string::npos;
        return n;
    }

    Engine::ManualClock clock;
    Engine::Connection listener;
    std::vector<std::string> problems;
};

}  // namespace AnimTest
