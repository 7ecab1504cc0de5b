#pragma once
// A request that ends with an asset bundle loaded into the asset database.

#include <memory>

#include "assets/IAssetRequest.h"
#include "engine/core/Event.h"

namespace Engine {
class AssetBundle;
}

namespace Talvane::Assets {

class IBundleRequest : public virtual IAssetRequest {
public:
    // Null until the request finished successfully.
    virtual std::shared_ptr<Engine::AssetBundle> Bundle() const = 0;
    virtual Engine::Event<IBundleRequest&>& ProgressUpdated() = 0;
    // Raised once when the request finishes, successful or not.
    virtual Engine::Event<IBundleRequest&>& Finished() = 0;
};

}  // namespace Talvane::Assets
