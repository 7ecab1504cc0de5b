#pragma once
// A request for an asset bundle, loaded into the asset database.

#include "assets/AssetRequest.h"
#include "assets/IBundleRequest.h"

namespace Talvane::Assets {

class BundleRequest final : public AssetRequest, public IBundleRequest {
public:
    std::shared_ptr<Engine::AssetBundle> Bundle() const override { return bundle_; }
    void SetBundle(std::shared_ptr<Engine::AssetBundle> bundle) { bundle_ = std::move(bundle); }
    Engine::Event<IBundleRequest&>& ProgressUpdated() override { return progressUpdated_; }
    Engine::Event<IBundleRequest&>& Finished() override { return finished_; }
    void SetProgress(float progress) override;

    // Ends a load given up because the framework is being torn down: no bundle, progress 0.
    void Abandon();

protected:
    void OnFinished() override;

private:
    std::shared_ptr<Engine::AssetBundle> bundle_;
    Engine::Event<IBundleRequest&> progressUpdated_;
    Engine::Event<IBundleRequest&> finished_;
};

}  // namespace Talvane::Assets
