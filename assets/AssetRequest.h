#pragma once
// Base of the texture and bundle requests: state, outcome and progress, finished exactly once.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "assets/IAssetFileDownloadRequest.h"
#include "assets/IAssetRequest.h"

namespace Talvane::Assets {

class AssetRequest : public virtual IAssetRequest,
                     public std::enable_shared_from_this<AssetRequest> {
public:
    // The download this request runs, while it downloads.
    std::shared_ptr<IAssetFileDownloadRequest> FileDownloadRequest;
    // How this request lets go of its download when cancelled; by default it cancels the
    // download (a download shared with other requests only loses this listener).
    std::function<void()> detachDownload;

    AssetRequestState State() const override { return state_; }
    void SetState(AssetRequestState state) { state_ = state; }
    bool IsDone() const override { return done_; }
    bool IsSuccessful() const override { return successful_; }
    const std::string& Error() const override { return error_; }
    void SetError(std::string error) { error_ = std::move(error); }
    int32_t StatusCode() const override { return statusCode_; }
    void SetStatusCode(int32_t statusCode) { statusCode_ = statusCode; }
    float Progress() const override { return progress_; }
    virtual void SetProgress(float progress) { progress_ = progress; }

    // Ends the request (once; a later call does nothing) and logs how it ended. A failure
    // without an error text becomes an unknown error.
    virtual void Finish(bool success);
    void CancelDownload() override;

protected:
    // Subclasses announce the end here.
    virtual void OnFinished() {}
    // Ends the request without the outcome's log lines and with `progress` (a load abandoned
    // during tear-down).
    void End(bool success, float progress);

private:
    AssetRequestState state_ = AssetRequestState::Idle;
    bool done_ = false;
    bool successful_ = false;
    std::string error_;
    int32_t statusCode_ = 0;
    float progress_ = 0.0f;
};

}  // namespace Talvane::Assets
