#pragma once
// A clean engine per test with a manual clock stepping 1/60 s per frame.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Screen.h"

namespace RenderTest {

class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(&clock);
        Engine::EngineLoop::SetFixedFrameTime(1.0 / 60.0);
        Engine::Screen::Reset();
        Engine::SceneManager::CreateScene("Test");
        log = Engine::Console::AddListener([this](Engine::LogLevel level, std::string_view line) {
            if (level != Engine::LogLevel::Info) lines.emplace_back(line);
        });
    }
    void TearDown() override {
        log.Disconnect();
        Engine::EngineLoop::Reset();
        Engine::EngineLoop::SetClock(nullptr);
        Engine::Screen::Reset();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Engine::EngineLoop::RunFrame();
    }
    int CountLines(std::string_view needle) const {
        int n = 0;
        for (auto& l : lines) n += l.find(needle) != std::string::npos;
        return n;
    }

    Engine::ManualClock clock;
    Engine::Connection log;
    std::vector<std::string> lines;  // warnings and errors
};

}  // namespace RenderTest
