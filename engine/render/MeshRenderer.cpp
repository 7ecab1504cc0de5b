/*
 * Looks up the MeshFilter at each call, so a filter or mesh added later is picked up. A mesh
 * without vertices counts as missing.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/MeshFilter.h"

namespace Engine {

BILLOW_COMPONENT(MeshRenderer);

std::shared_ptr<Mesh> MeshRenderer::ResolveMesh() {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    std::shared_ptr<Mesh> mesh = filter ? filter->sharedMesh() : nullptr;
    if (mesh && !mesh->vertices.empty()) {
        return mesh;
    }
    // The flag is not reset when a mesh turns up, so losing it again gives no second warning.
    if (!missingReported_) {
        missingReported_ = true;
        const std::string name = gameObject() ? gameObject()->GetName() : std::string("?");
        Console::LogWarning("MeshRenderer on '" + name + "' has no mesh to draw" +
                                (filter ? "" : " (no MeshFilter)"),
                            this);
    }
    return nullptr;
}

}  // namespace Engine
