// Every framework test writes stored settings and patch files into a folder of its own, never
// into the user's data folder; the folder goes when the program ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "support/Process.h"

namespace {
class TemporaryDataFolder : public ::testing::Environment {
public:
    void SetUp() override {
        folder_ = BillowTest::MakeTempDir("billow-foundation-");
        Engine::Paths::SetPersistentDataPath(folder_);
        Engine::Settings::Close();
    }
    void TearDown() override {
        Engine::Settings::Close();
        Engine::Paths::SetPersistentDataPath("");
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

private:
    std::string folder_;
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TemporaryDataFolder);
}  // namespace
