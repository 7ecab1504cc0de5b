// billow-level-check: checks level files and prints a report of each (JSON lines), exit 1 when
// any level has a problem.
//
//     build/ci/bin/billow-level-check --content content levels/*.prefab.json
//     build/ci/bin/billow-level-check --content content --all

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/Console.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetDatabase.h"
#include "engine/physics/Physics.h"
#include "game/LevelChecker.h"

// Reports go to stdout, one JSON line per level, and the closing count goes to stderr so that it
// does not mix with them. The exit code is 1 whatever the number of bad levels, and 0 when the
// list is empty.
int main(int argc, char** argv) {
    std::string content = "content";
    std::vector<std::string> files;
    bool all = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else if (a == "--all") {
            all = true;
        } else if (a == "--help") {
            std::printf("usage: billow-level-check [--content DIR] (--all | LEVEL...)\n");
            return 0;
        } else {
            files.push_back(a);
        }
    }
    Engine::AssetDatabase::SetRoot(content);
    if (all) {
        // The folder is opened through the content path, but the names kept are relative to it,
        // like "levels/x.prefab.json", because the asset root is already set there.
        for (auto& e : std::filesystem::directory_iterator(content + "/levels"))
            if (e.path().string().ends_with(".prefab.json"))
                files.push_back("levels/" + e.path().filename().string());
        // Directory order is unspecified, so sorting keeps reports in the same order between runs.
        // Levels also named on the command line are sorted in with the rest.
        std::sort(files.begin(), files.end());
    }
    Engine::Console::SetEchoLevel(Engine::LogLevel::Error);
    Engine::ManualClock clock;
    // The loop gets the address of a local, which therefore stays in scope past the checks and the
    // Reset.
    Engine::EngineLoop::SetClock(&clock);
    Engine::SceneManager::CreateScene("Check");
    Game::LevelChecker checker;
    int bad = 0;
    for (auto& f : files) {
        auto report = checker.CheckFile(f);
        std::printf("%s\n", report.ToJson().dump().c_str());
        if (!report.ok()) ++bad;
    }
    Engine::EngineLoop::Reset();
    std::fprintf(stderr, "%zu levels checked, %d with problems\n", files.size(), bad);
    return bad ? 1 : 0;
}
