// libFuzzer harness for scene and prefab files (the content folder's object trees). The input is
// read as a scene and as a prefab, against the shipped content folder (so prefab instances and
// asset references can name real files). An accepted file builds, or fails with a ContentError
// that leaves nothing behind; what was built writes back into a file that reads and builds to
// the same file again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/EngineLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Lifecycle.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Prefab.h"
#include "engine/data/SceneFile.h"

using Engine::ContentError;
using Engine::Json;
using Engine::SceneFile;

namespace {
size_t LiveRoots(const Engine::Scene& scene) {
    size_t n = 0;
    for (const auto& r : scene.rootObjects())
        if (!r->IsDestroying()) ++n;
    return n;
}

// Builds `doc` out of sight (no Awake, as a prefab check does); the written form, or null when
// the build was refused.
Json BuildAndWrite(const Engine::SceneDocument& doc) {
    Engine::Lifecycle::ConstructionScope scope;
    Engine::Scene scratch("(fuzz)", -1);
    try {
        SceneFile::BuildResult built = SceneFile::Build(doc, &scratch, nullptr);
        if (built.roots.size() != doc.json.at("objects").size()) __builtin_trap();
        return SceneFile::Write(built.roots);
    } catch (const ContentError& e) {
        if (e.reason().empty()) __builtin_trap();
        // A refused build leaves no object behind.
        if (LiveRoots(scratch) != 0) __builtin_trap();
        return nullptr;
    }
}

void CheckScene(std::string_view text) {
    std::shared_ptr<Engine::SceneDocument> doc;
    try {
        doc = SceneFile::Parse("fuzz.scene.json", text);
    } catch (const ContentError& e) {
        if (e.reason().empty()) __builtin_trap();
        return;
    }
    Json written = BuildAndWrite(*doc);
    if (written.is_null()) return;
    // What the build made is a file of its own: it reads, builds and writes to itself.
    std::shared_ptr<Engine::SceneDocument> again;
    try {
        again = SceneFile::Parse("written.scene.json", written.dump());
    } catch (const ContentError&) {
        __builtin_trap();
    }
    if (BuildAndWrite(*again) != written) __builtin_trap();
}

void CheckPrefab(std::string_view text) {
    std::shared_ptr<Engine::Prefab> prefab;
    try {
        prefab = Engine::Prefab::Read("fuzz.prefab.json", text);
    } catch (const ContentError& e) {
        if (e.reason().empty()) __builtin_trap();
        return;
    }
    // A checked prefab makes copies, awake, in the active scene.
    Engine::Scene* active = Engine::SceneManager::GetActiveScene();
    size_t before = LiveRoots(*active);
    Engine::GameObject* copy = Engine::Instantiate(prefab);
    if (!copy || LiveRoots(*active) != before + 1) __builtin_trap();
    if (copy->GetName() != prefab->rootName() + "(Clone)") __builtin_trap();
    Engine::Object::DestroyImmediate(copy);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Console::SetEcho(false);
    Engine::AssetDatabase::SetRoot(BILLOW_CONTENT_DIR);
    Engine::EngineLoop::Reset();
    Engine::SceneManager::CreateScene("Fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckScene(text);
    CheckPrefab(text);
    return 0;
}
