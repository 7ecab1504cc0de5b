#pragma once
// An object template ("prefabs/Gem.prefab.json"): a file of the scene format with exactly one
// root object. Loading checks it fully, by building it once out of sight (no Awake runs), so a
// broken prefab stops the load that needs it rather than a later Instantiate. Copies are made
// with Engine::Instantiate (engine/data/Instantiate.h).

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Asset.h"
#include "engine/data/SceneFile.h"

namespace Engine {

class GameObject;

class Prefab final : public Asset {
public:
    static constexpr const char* kAssetTypeName = "Prefab";

    explicit Prefab(std::shared_ptr<const SceneDocument> document);
    const SceneDocument& document() const { return *document_; }
    // The root object's name in the file.
    std::string rootName() const;

    // Parses and checks a prefab file's text; `path` names it in errors.
    static std::shared_ptr<Prefab> Read(const std::string& path, std::string_view text);
    // Writes `root` and its subtree as a prefab file.
    static void Save(GameObject* root, const std::string& fullPath);

private:
    std::shared_ptr<const SceneDocument> document_;
};

}  // namespace Engine
