#pragma once
// A level file named in a scene by its path, {"level": "levels/Level01.prefab.json"}, and read
// only when it is about to be played. The game manager names every level of the game: held
// read and checked, they took more memory than the rest of the game and most of its start-up.
// The file must be there when the scene is read; its inside is checked when it is first read
// (billow-level-check and its test read every shipped level).

#include <memory>
#include <string>

namespace Engine {
class FieldVisitor;
class Prefab;
}  // namespace Engine

namespace Game {

class LevelReference {
public:
    LevelReference() = default;
    explicit LevelReference(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    bool empty() const { return path_.empty(); }
    // The level, read now or found among the loaded assets. ContentError (naming the file and
    // the place in it) when the file is broken.
    std::shared_ptr<Engine::Prefab> Load() const;

    // ContentError on reading when the path is unsafe or names no file.
    void Reflect(Engine::FieldVisitor& v);

private:
    std::string path_;
};

}  // namespace Game
