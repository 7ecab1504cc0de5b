/*
 * Holds a level as a path: Reflect vets the path when a scene is read, and Load fetches the prefab
 * through the asset database.
 */
#include "game/LevelReference.h"

#include "engine/core/ContentError.h"
#include "engine/core/Reflection.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Prefab.h"

namespace Game {
using namespace Engine;

std::shared_ptr<Prefab> LevelReference::Load() const {
    return AssetDatabase::Load<Prefab>(path_);
}

void LevelReference::Reflect(FieldVisitor& v) {
    v.Field("level", path_);
    // An empty path is allowed and means no level; the checks below run on reading only, so
    // writing never throws from them.
    if (!v.IsReading() || path_.empty()) return;
    std::string why;
    if (!AssetDatabase::IsSafePath(path_, &why))
        throw ContentError(path_, "", "not a level path: " + why);
    if (AssetDatabase::LoaderTypeFor(path_) != Prefab::kAssetTypeName)
        throw ContentError(path_, "", "a level is a .prefab.json file");
    if (!AssetDatabase::Exists(path_)) throw ContentError(path_, "", "no such level file");
}

}  // namespace Game
