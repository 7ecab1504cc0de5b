#pragma once
// Checks a level file before it ships: builds it out of play and reports its length, what it
// holds, and what would spoil it (no finish, hoops out of order, a gap with no way over, a row
// of dangers with no free lane, things off the runway or on top of each other, positions that
// are not numbers). A level with any problem does not ship (tests/game runs this over every one).

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine {
class GameObject;
}

namespace Game {

class LevelChecker {
public:
    struct Report {
        std::string file;
        float length = 0;                   // z of the finish line
        float estimatedSeconds = 0;         // running time to the finish line and the finale
        std::map<std::string, int> counts;  // elements by kind
        std::vector<std::string> problems;
        bool ok() const { return problems.empty(); }
        nlohmann::json ToJson() const;
    };

    // The running speed and the runway the level is checked for.
    float speed = 9.0f;
    float runwayHalfWidth = 2.5f;

    // Loads the level file (a content path) and checks it; a file that cannot be read or built
    // is a problem of its report, not an exception.
    Report CheckFile(const std::string& path) const;
    // Checks a built level.
    Report Check(Engine::GameObject* level, const std::string& name) const;
};

}  // namespace Game
