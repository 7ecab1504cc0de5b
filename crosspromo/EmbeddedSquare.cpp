/*
 * Plays an advert's video into a texture supplied by the caller, on a VideoPlayer component added
 * to the host object. Show checks and stores its arguments, then ShowOnMainThread starts the
 * player; when the video ends, the flags decide between the next advert, a repeat and Hide. Next
 * keeps this object and its player and takes over the data of a newly requested advert. Hide is
 * final: it removes the player, and the object cannot be shown again.
 */
#include "crosspromo/EmbeddedSquare.h"

#include "crosspromo/CrossPromoService.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/video/VideoPlayer.h"
#include "foundation/exceptions/Exceptions.h"
#include "foundation/logger/Log.h"
#include "foundation/utility/ThreadUtility.h"

namespace Talvane::CrossPromo {

namespace {
constexpr const char* kDisposed =
    "This ad is disposed and should no longer be used. Request new ad through the service.";
}

EmbeddedSquare::EmbeddedSquare(std::weak_ptr<CrossPromoService> service, std::string assetUrl,
                               bool isVideo, DisplayedAdInfo info)
    : service_(std::move(service)),
      assetUrl_(std::move(assetUrl)),
      isVideo_(isVideo),
      currentlyDisplayedAdInfo_(std::move(info)) {}

EmbeddedSquare::~EmbeddedSquare() = default;

Engine::VideoPlayer* EmbeddedSquare::videoPlayer() const {
    return videoPlayer_.Get();
}

// Callers still test the result, as the code allows for Exceptions::Throw to return instead of
// raising.
bool EmbeddedSquare::IsUsable() const {
    if (!isDestroyed_) return true;
    Exceptions::Throw(InvalidOperationException(kDisposed));
    return false;
}

void EmbeddedSquare::Show() {
    Exceptions::Throw(InvalidOperationException(
        "Show() is not supported for an embedded square. Use its Show(targetTexture, host, "
        "hideElementDisplayingAdHandler) with a target texture and a host object."));
}

void EmbeddedSquare::Show(std::shared_ptr<Engine::Texture> targetTexture, Engine::GameObject* host,
                          HideHandler hideElementDisplayingAdHandler) {
    if (!IsUsable()) {
        ShowFailed.Invoke();
        return;
    }
    if (!hideElementDisplayingAdHandler) {
        Exceptions::Throw(ArgumentNullException("hideElementDisplayingAdHandler"));
        return;
    }
    if (!host) {
        Exceptions::Throw(ArgumentNullException("host"));
        return;
    }
    if (!targetTexture) {
        Exceptions::Throw(ArgumentNullException("targetTexture"));
        return;
    }
    hideElementDisplayingAd_ = std::move(hideElementDisplayingAdHandler);
    hostObject_ = host;
    renderTexture_ = std::move(targetTexture);
    // The queued call holds only a weak pointer, so it does not keep the advert alive; if the
    // advert is gone by then, the call does nothing.
    std::weak_ptr<EmbeddedSquare> weak = weak_from_this();
    Utility::ThreadUtility::ExecuteOnMainThread([weak] {
        if (auto self = weak.lock()) self->ShowOnMainThread();
    });
}

void EmbeddedSquare::ShowOnMainThread() {
    Engine::GameObject* host = hostObject_.Get();
    // Checked again because Hide may have run, or the host may have gone, since Show queued this
    // call.
    if (isDestroyed_ || !host) {
        ShowFailed.Invoke();
        return;
    }
    Engine::VideoPlayer* player = videoPlayer_.Get();
    // Added on the first showing and reused when Next comes back here.
    if (!player) {
        player = host->AddComponent<Engine::VideoPlayer>();
        videoPlayer_ = player;
    }
    std::weak_ptr<EmbeddedSquare> weak = weak_from_this();
    endOfVideo_ = player->loopPointReached.Add([weak](Engine::VideoPlayer&) {
        if (auto self = weak.lock()) self->OnVideoEnded();
    });
    // Both handlers are connected before Play, so an error raised during Play itself reaches
    // OnVideoFailed.
    videoError_ = player->errorReceived.Add([weak](Engine::VideoPlayer&, const std::string& e) {
        if (auto self = weak.lock()) self->OnVideoFailed(e);
    });
    // After Next the player may still be busy with the previous advert, so it is stopped before
    // its texture and address change.
    player->Stop();
    // With AutoDisplayNextCreation on, this is false whatever the other flag says, and
    // OnVideoEnded moves on to Next.
    player->isLooping = !AutoDisplayNextCreation && LoopCreationInManualMode;
    player->targetTexture = renderTexture_;
    player->url = assetUrl_;
    // A video that cannot be played has already ended the showing (OnVideoFailed).
    if (!player->Play()) return;
    Log::Info("[CP] Show embedded square with promoted app id " +
              currentlyDisplayedAdInfo_.promotedAppId + ".");
    Engine::EventLog::Write("cp_ad_shown",
                            {{"unit", "EmbeddedSquare"},
                             {"placement", currentlyDisplayedAdInfo_.placementIdentifier},
                             {"app", currentlyDisplayedAdInfo_.promotedAppId}});
    Shown.Invoke();
    // Follows Shown, so listeners hear of the advert before the placement's queue moves on.
    if (AutoExecuteImpression) ReportImpression();
}

void EmbeddedSquare::ReportImpression() {
    if (auto service = service_.lock())
        service->ExecuteImpression(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo_);
}

void EmbeddedSquare::Impress() {
    // For manual reporting only: with AutoExecuteImpression on, ShowOnMainThread sends the
    // impression, and another would move the queue on a second time.
    if (!IsUsable() || AutoExecuteImpression) return;
    ReportImpression();
}

void EmbeddedSquare::OnVideoEnded() {
    if (AutoDisplayNextCreation) {
        // Disconnected first, since ShowOnMainThread connects a new handler if Next finds an
        // advert.
        endOfVideo_.Disconnect();
        Next();
    } else if (!LoopCreationInManualMode) {
        endOfVideo_.Disconnect();
        Hide();
    }
    // Otherwise the player loops the same video.
}

void EmbeddedSquare::OnVideoFailed(const std::string& reason) {
    Log::Error("[CP] The embedded square's video cannot be played: " + reason);
    Engine::EventLog::Write("cp_ad_failed",
                            {{"unit", "EmbeddedSquare"},
                             {"placement", currentlyDisplayedAdInfo_.placementIdentifier},
                             {"app", currentlyDisplayedAdInfo_.promotedAppId},
                             {"error", reason}});
    ShowFailed.Invoke();
    Hide();
}

// Asks for another advert of the same placement and copies its address and info; the fetched
// object is then dropped without being shown itself. With no service or no advert, this one hides.
void EmbeddedSquare::Next() {
    if (isDestroyed_) {
        // Called only for the error it reports; the answer is already known.
        IsUsable();
        ShowFailed.Invoke();
        return;
    }
    auto service = service_.lock();
    auto next = service
                    ? service->GetAd<EmbeddedSquare>(currentlyDisplayedAdInfo_.placementIdentifier)
                    : nullptr;
    if (!next) {
        Hide();
        return;
    }
    assetUrl_ = next->assetUrl_;
    isVideo_ = next->isVideo_;
    currentlyDisplayedAdInfo_ = next->currentlyDisplayedAdInfo_;
    // Called directly and not through ExecuteOnMainThread, so Next has to be called on the main
    // thread.
    ShowOnMainThread();
}

void EmbeddedSquare::Click() {
    // A click made while the previous one is still being processed is dropped, so an impatient
    // double tap counts once.
    if (isDestroyed_ || (currentClickTask_.IsValid() && !currentClickTask_.IsCompleted())) return;
    try {
        auto service = service_.lock();
        if (!service) throw std::runtime_error("the cross promotion service is gone");
        // Not awaited: Clicked and the configured behaviour follow while targets may still be
        // working. The info is passed by value, so Next can replace the member meanwhile.
        currentClickTask_ =
            service->ExecuteClickAsync(AdUnit::EmbeddedSquare, currentlyDisplayedAdInfo_);
        Engine::EventLog::Write("cp_ad_clicked",
                                {{"unit", "EmbeddedSquare"},
                                 {"placement", currentlyDisplayedAdInfo_.placementIdentifier},
                                 {"app", currentlyDisplayedAdInfo_.promotedAppId}});
        Clicked.Invoke();
        auto* config = service->ConfigNode().get();
        // Without settings, a click moves on to the next video.
        auto behaviour = config ? config->embeddedSquareConfiguration.behaviourOnClick
                                : EmbeddedSquareBehaviourOnClick::ShowNextVideo;
        switch (behaviour) {
            case EmbeddedSquareBehaviourOnClick::DoNothing:
                break;
            case EmbeddedSquareBehaviourOnClick::Hide:
                Hide();
                break;
            case EmbeddedSquareBehaviourOnClick::ShowNextVideo:
                Next();
                break;
            default:
                Exceptions::Throw(ArgumentOutOfRangeException(
                    "behaviourOnClick", "Not a click behaviour of the embedded square"));
        }
    } catch (const std::exception& e) {
        Log::ErrorFormat("[CP] Exception during click.\n{0}", std::string(e.what()));
    }
}

void EmbeddedSquare::Hide() {
    if (!IsUsable()) return;
    // Set before the handler and Hidden run, so a call to Hide from either does not start a second
    // tear-down.
    isDestroyed_ = true;
    endOfVideo_.Disconnect();
    videoError_.Disconnect();
    if (auto* player = videoPlayer_.Get()) {
        player->Stop();
        Engine::Object::Destroy(player);
    }
    videoPlayer_ = nullptr;
    // Moved out so that the member is already empty while the handler runs.
    auto handler = std::move(hideElementDisplayingAd_);
    hideElementDisplayingAd_ = nullptr;
    if (handler) handler(*this);
    hostObject_ = nullptr;
    renderTexture_.reset();
    Engine::EventLog::Write("cp_ad_hidden",
                            {{"unit", "EmbeddedSquare"},
                             {"placement", currentlyDisplayedAdInfo_.placementIdentifier},
                             {"app", currentlyDisplayedAdInfo_.promotedAppId}});
    Hidden.Invoke();
    Hidden.Clear();
}

}  // namespace Talvane::CrossPromo
