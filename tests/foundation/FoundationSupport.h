#pragma once
// Helpers of the framework tests: a content folder of the test's own with a configuration
// document, so that Core reads what the test wrote.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Console.h"
#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "foundation/core/Core.h"
#include "support/LogCapture.h"
#include "support/Process.h"

namespace FoundationTest {

// Kept under its former name for the framework tests.
using ConsoleLines = BillowTest::LogCapture;

inline void WriteFile(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh data folder (content) and persistent folder per test; Core starts over with
// `services` (the registered table unless given).
class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = BillowTest::MakeTempDir("billow-core-");
        Engine::Paths::SetDataPath(root + "/content");
        Engine::Paths::SetPersistentDataPath(root + "/data");
        Engine::Settings::Close();  // reopens in the new folder on next use
    }
    void TearDown() override {
        Core::ResetForTesting();
        Engine::Settings::Close();
        Engine::Paths::SetDataPath("");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    // The packed resource "Core/config".
    void WriteConfig(std::string_view text) {
        WriteFile(std::filesystem::path(root) / "content/Resources/Core/config.json", text);
    }
    std::filesystem::path PersistentFile(std::string_view name) const {
        return std::filesystem::path(root) / "data" / name;
    }
    std::string root;
};

}  // namespace FoundationTest
