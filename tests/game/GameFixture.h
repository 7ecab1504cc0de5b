#pragma once
// A fresh engine and a fresh stored-settings file per test, for the game's components.

#include <filesystem>
#include <string>

#include "engine/io/Settings.h"
#include "support/EngineFixture.h"
#include "support/Process.h"

namespace BillowTest {

class GameFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        dir = MakeTempDir("billow-game-");
        ASSERT_TRUE(Engine::Settings::Open(dir + "/settings.db"));
    }
    void TearDown() override {
        Engine::Settings::Close();
        EngineFixture::TearDown();
        std::filesystem::remove_all(dir);
    }
    std::string dir;
};

}  // namespace BillowTest
