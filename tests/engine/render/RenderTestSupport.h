#pragma once
// The engine fixture with the screen reset around each case.

#include <gtest/gtest.h>

#include <string_view>

#include "engine/render/Screen.h"
#include "support/EngineFixture.h"

namespace RenderTest {

class EngineFixture : public BillowTest::EngineFixture {
protected:
    void SetUp() override {
        Engine::Screen::Reset();
        BillowTest::EngineFixture::SetUp();
    }
    void TearDown() override {
        BillowTest::EngineFixture::TearDown();
        Engine::Screen::Reset();
    }
    void Frames(int n) { RunFrames(n); }
    int CountLines(std::string_view needle) const { return CountProblems(needle); }
};

}  // namespace RenderTest
