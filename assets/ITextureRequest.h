#pragma once
// A request that ends with an image decoded into an engine texture.

#include <memory>

#include "assets/IAssetRequest.h"
#include "engine/core/Event.h"

namespace Engine {
class Texture;
}

namespace Talvane::Assets {

class ITextureRequest : public virtual IAssetRequest {
public:
    // Null until the request finished successfully.
    virtual std::shared_ptr<Engine::Texture> LoadedTexture() const = 0;
    virtual Engine::Event<ITextureRequest&>& ProgressUpdated() = 0;
    // Raised once when the request finishes, successful or not.
    virtual Engine::Event<ITextureRequest&>& Finished() = 0;
};

}  // namespace Talvane::Assets
