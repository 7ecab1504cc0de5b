#include "assets/TextureRequest.h"

#include "engine/render/Texture.h"

namespace Talvane::Assets {

void TextureRequest::SetProgress(float progress) {
    AssetRequest::SetProgress(progress);
    progressUpdated_.Invoke(*this);
}

void TextureRequest::OnFinished() {
    auto keep = shared_from_this();  // a handler may drop the caller's last reference
    finished_.Invoke(*this);
    finished_.Clear();
    progressUpdated_.Clear();
}

}  // namespace Talvane::Assets
