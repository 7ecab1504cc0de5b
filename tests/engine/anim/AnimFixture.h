#pragma once
// The engine fixture with frames of exactly 0.05 s.

#include <gtest/gtest.h>

#include <string_view>

#include "support/EngineFixture.h"

namespace AnimTest {

class Fixture : public BillowTest::EngineFixture {
protected:
    static constexpr float kFrame = 0.05f;
    Fixture() : EngineFixture(kFrame) {}
    void Frames(int n) { RunFrames(n); }
    int ProblemsContaining(std::string_view text) const { return CountProblems(text); }
};

}  // namespace AnimTest
