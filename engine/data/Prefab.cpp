/*
 * Turns prefab text into an asset and registers the loader that does this for ".prefab.json"
 * files. Read parses the text and builds it once in a throwaway scene, so a document has been
 * through a build before a Prefab wraps it.
 */
#include "engine/data/Prefab.h"

#include "engine/core/Lifecycle.h"
#include "engine/core/Scene.h"
#include "engine/data/AssetDatabase.h"

namespace Engine {
namespace {
const AssetLoaderRegistrar kLoader{
    "Prefab", ".prefab.json", [](const AssetSource& src) {
        return std::static_pointer_cast<Asset>(Prefab::Read(src.path, src.ReadText()));
    }};
}  // namespace

Prefab::Prefab(std::shared_ptr<const SceneDocument> document) : document_(std::move(document)) {}

std::string Prefab::rootName() const {
    // at() throws when "objects" is missing or empty.
    const Json& root = document_->json.at("objects").at(0);
    if (auto it = root.find("name"); it != root.end()) return it->get<std::string>();
    // A root without its own name takes that of the prefab it refers to, if that one is loaded,
    // and so on down the chain.
    if (auto it = root.find("prefab"); it != root.end()) {
        if (auto inner = AssetDatabase::FindLoaded(it->get<std::string>()))
            if (auto* p = dynamic_cast<Prefab*>(inner.get())) return p->rootName();
    }
    return "GameObject";
}

std::shared_ptr<Prefab> Prefab::Read(const std::string& path, std::string_view text) {
    std::shared_ptr<SceneDocument> doc = SceneFile::Parse(path, text, SceneFile::Kind::Prefab);
    {
        // The scratch scene goes before the scope closes, so nothing built here is awoken.
        Lifecycle::ConstructionScope scope;
        Scene scratch("(prefab check)", -1);
        SceneFile::BuildOptions options;
        // Assets used by the trial build are collected in the document, which the Prefab then
        // holds.
        options.usedAssets = &doc->assets;
        SceneFile::Build(*doc, &scratch, nullptr, options);
    }
    return std::make_shared<Prefab>(std::move(doc));
}

void Prefab::Save(GameObject* root, const std::string& fullPath) {
    SceneFile::Save({root}, fullPath);
}

}  // namespace Engine
