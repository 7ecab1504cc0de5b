/*
 * Holds the decoded texture of an image request and tells listeners about progress and the end of
 * the request.
 */
#pragma once
// A request for an image, decoded into an engine texture.

#include "assets/AssetRequest.h"
#include "assets/ITextureRequest.h"

namespace Talvane::Assets {

class TextureRequest final : public AssetRequest, public ITextureRequest {
public:
    std::shared_ptr<Engine::Texture> LoadedTexture() const override { return loadedTexture_; }
    void SetLoadedTexture(std::shared_ptr<Engine::Texture> texture) {
        loadedTexture_ = std::move(texture);
    }
    Engine::Event<ITextureRequest&>& ProgressUpdated() override { return progressUpdated_; }
    Engine::Event<ITextureRequest&>& Finished() override { return finished_; }
    // Stores the value through the base class first, so handlers of ProgressUpdated run after the
    // base has it.
    void SetProgress(float progress) override;

protected:
    // Raises Finished, then clears both events, which drops whatever their handlers captured.
    void OnFinished() override;

private:
    std::shared_ptr<Engine::Texture> loadedTexture_;
    Engine::Event<ITextureRequest&> progressUpdated_;
    Engine::Event<ITextureRequest&> finished_;
};

}  // namespace Talvane::Assets
