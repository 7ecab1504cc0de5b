#pragma once
// Scene and prefab files: an object tree in JSON, hand-editable (content/README.md has the
// long form).
//
//     {
//       "objects": [
//         {
//           "id": 1,                                  // optional; unique in the file
//           "name": "Player",                         // default "GameObject"
//           "active": true, "layer": 0, "tag": "Player",   // defaults true, 0, "Untagged"
//           "transform": { "localPosition": [0, 0, 0],
//                          "localRotation": {"euler": [0, 90, 0]},
//                          "localScale": [1, 1, 1] },
//           "components": [
//             { "type": "PlayerControl", "id": 2, "enabled": true,
//               "fields": { "speed": 6.5, "target": {"ref": 3},
//                           "material": {"asset": "materials/Skin.material.json"} } }
//           ],
//           "children": [ { "id": 3, "name": "Skirt" } ]
//         },
//         { "prefab": "prefabs/Gem.prefab.json", "name": "Gem (1)",
//           "transform": { "localPosition": [0, 0, 12] } }
//       ]
//     }
//
// A component's "type" is its registered name (BILLOW_COMPONENT); its "fields" are what its
// Reflect declares, and a missing field keeps its constructor default. {"ref": id} names an
// object or a component of the same file; an object's id given where a component is wanted
// means that object's first component of the wanted type (so a Ref<Transform> can name the
// object). An entry with "prefab" is an instance of that prefab: its other keys override the
// prefab root's name, activity, layer, tag and transform fields, and its components and
// children are added to the copy. Ids inside the prefab are the prefab's own. A prefab file has
// exactly one object in "objects".
//
// Files are checked when read (syntax, keys, ids, component types, prefab paths) and while
// built (field types, references); every failure is a ContentError naming file, JSON pointer
// and reason. Objects are built inside a construction scope: Awake and OnEnable run once the
// whole tree exists and every field is set.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/core/GameObject.h"
#include "engine/data/Json.h"
#include "engine/data/JsonFieldReader.h"

namespace Engine {

class Scene;

// A checked file, ready to build any number of times.
struct SceneDocument {
    std::string path;
    Json json;
    // Prefabs and assets the file needs, kept loaded while the document lives.
    std::vector<std::shared_ptr<Asset>> assets;
};

class SceneFile {
public:
    enum class Kind { Scene, Prefab };

    // Checks the text; prefabs it instantiates are loaded (and checked) now.
    static std::shared_ptr<SceneDocument> Parse(const std::string& path, std::string_view text,
                                                Kind kind = Kind::Scene);
    // Reads and parses a content file by path.
    static std::shared_ptr<SceneDocument> Load(std::string_view path, Kind kind = Kind::Scene);

    struct BuildOptions {
        // Copies of live objects: what {"$external": k} and {"$asset": k} stand for.
        const std::vector<ObjectHandle>* externalObjects = nullptr;
        const std::vector<std::shared_ptr<Asset>>* externalAssets = nullptr;
        // Receives every asset set into a field.
        std::vector<std::shared_ptr<Asset>>* usedAssets = nullptr;
    };
    struct BuildResult {
        std::vector<GameObject*> roots;
        LocalIds ids;  // the file's own ids (not those inside prefab instances)
    };
    // Makes the objects: roots go into `scene` when given, else under `parent`, else into the
    // active scene. On a ContentError every object made so far is destroyed again.
    static BuildResult Build(const SceneDocument& doc, Scene* scene, Transform* parent,
                             const BuildOptions& options);
    static BuildResult Build(const SceneDocument& doc, Scene* scene, Transform* parent);

    struct WriteOptions {
        // Copy mode: references and assets outside the written objects are kept in these
        // tables instead of being dropped.
        std::vector<ObjectHandle>* externalObjects = nullptr;
        std::vector<std::shared_ptr<Asset>>* externalAssets = nullptr;
        // Objects to give an id even when nothing refers to them; their ids come back in `ids`.
        std::vector<const Object*> alsoNumber;
        std::unordered_map<const Object*, int64_t> ids;
    };
    // The objects with their subtrees, in the file form.
    static Json Write(const std::vector<GameObject*>& roots, WriteOptions* options = nullptr);
    // Writes a file (through a temporary file and a rename). ContentError on failure.
    static void Save(const std::vector<GameObject*>& roots, const std::string& fullPath);
    static void SaveScene(const Scene& scene, const std::string& fullPath);

    // Makes SceneManager read build-list paths through this format: parsed when the load
    // starts, built when the scene activates.
    static void InstallSceneLoader();
};

}  // namespace Engine
