/*
 * Gives each data test a content folder of its own and removes it afterwards. Set-up points the
 * asset database at a randomly named temporary folder and empties the awake log, which is static
 * and would otherwise carry names from one test into the next.
 */
#include "DataTestSupport.h"

#include <fstream>
#include <random>

#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetDatabase.h"

namespace DataTest {

BILLOW_COMPONENT(Probe);
BILLOW_DATA_ASSET(Palette);

std::vector<std::string>& Probe::AwakeLog() {
    static std::vector<std::string> log;
    return log;
}

void DataFixture::SetUp() {
    EngineFixture::SetUp();
    Engine::AssetDatabase::Reset();
    std::random_device rd;
    dir = std::filesystem::temp_directory_path() /
          ("billow-data-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    Engine::AssetDatabase::SetRoot(dir.string());
    Probe::AwakeLog().clear();
}

void DataFixture::TearDown() {
    EngineFixture::TearDown();  // scenes first: their components hold assets
    Engine::AssetDatabase::Reset();
    Engine::AssetDatabase::SetRoot("");
    // With an error code, a folder that cannot be removed does not throw out of the tear-down.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void DataFixture::WriteContent(const std::string& path, const std::string& text) {
    auto full = dir / path;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << text;
}

}  // namespace DataTest
