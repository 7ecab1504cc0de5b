// Every framework test writes stored settings and patch files into a folder of its own, never
// into the user's data folder.
#include <gtest/gtest.h>

#include "engine/io/Paths.h"
#include "engine/io/Settings.h"
#include "support/Process.h"

namespace {
class TemporaryDataFolder : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::Paths::SetPersistentDataPath(BillowTest::MakeTempDir("billow-foundation-"));
        Engine::Settings::Close();
    }
    void TearDown() override { Engine::Settings::Close(); }
};
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new TemporaryDataFolder);
}  // namespace
