/*
 * Relays the progress and the end of a bundle load to event handlers, and drops those handlers
 * once the request has finished.
 */
#include "assets/BundleRequest.h"

#include "assets/AssetsRequestStatusCode.h"
#include "engine/data/AssetBundle.h"
#include "foundation/logger/Log.h"

namespace Talvane::Assets {

void BundleRequest::SetProgress(float progress) {
    AssetRequest::SetProgress(progress);
    progressUpdated_.Invoke(*this);
}

void BundleRequest::Abandon() {
    // A request that already ended keeps its bundle and outcome, so teardown may call this on
    // finished requests too.
    if (IsDone()) return;
    bundle_.reset();
    SetError("Asset bundle loading was abandoned: the framework is being torn down.");
    SetStatusCode(AssetsRequestStatusCode::ClientClosedRequest);
    Log::Warning(Error());
    End(false, 0.0f);
}

void BundleRequest::OnFinished() {
    auto keep = shared_from_this();  // a handler may drop the caller's last reference
    finished_.Invoke(*this);
    finished_.Clear();
    progressUpdated_.Clear();
}

}  // namespace Talvane::Assets
