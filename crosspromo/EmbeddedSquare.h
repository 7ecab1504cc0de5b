#pragma once
// An own advert that plays its video inside the game's interface: the game gives it a texture
// to draw into and an object to put the video player on. Each video started reports one
// impression (unless AutoExecuteImpression is off); at the end of a video the square moves on
// to the next advert of its placement, loops, or hides, as its flags say.
//
//     square->Show(texture, hostObject, [](EmbeddedSquare&) { HideTheFrame(); });

#include <functional>
#include <memory>
#include <string>

#include "crosspromo/DisplayedAdInfo.h"
#include "crosspromo/IAd.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "foundation/tasks/Task.h"

namespace Engine {
class GameObject;
class Texture;
class VideoPlayer;
}  // namespace Engine

namespace Talvane::CrossPromo {

class CrossPromoService;

class EmbeddedSquare final : public IAd, public std::enable_shared_from_this<EmbeddedSquare> {
public:
    using HideHandler = std::function<void(EmbeddedSquare&)>;

    EmbeddedSquare(std::weak_ptr<CrossPromoService> service, std::string assetUrl, bool isVideo,
                   DisplayedAdInfo info);
    ~EmbeddedSquare() override;

    bool AutoExecuteImpression = true;
    bool AutoDisplayNextCreation = true;
    bool LoopCreationInManualMode = true;

    // Not supported: reports the misuse; use the overload with a texture and a host.
    void Show() override;
    // Plays the video into `targetTexture` with a player on `host`; on the main thread (handed
    // over when called elsewhere).
    void Show(std::shared_ptr<Engine::Texture> targetTexture, Engine::GameObject* host,
              HideHandler hideElementDisplayingAdHandler);
    // The next advert of the placement, or hides when there is none.
    void Next();
    void Click() override;
    void Hide() override;
    void Destroy() override { Hide(); }
    void Impress() override;

    const std::string& assetUrl() const { return assetUrl_; }
    const DisplayedAdInfo& currentlyDisplayedAdInfo() const { return currentlyDisplayedAdInfo_; }
    bool isDestroyed() const { return isDestroyed_; }
    Engine::VideoPlayer* videoPlayer() const;

private:
    bool IsUsable() const;
    void ShowOnMainThread();
    void OnVideoEnded();
    void OnVideoFailed(const std::string& reason);
    void ReportImpression();

    std::weak_ptr<CrossPromoService> service_;
    std::string assetUrl_;
    bool isVideo_ = true;
    DisplayedAdInfo currentlyDisplayedAdInfo_;
    bool isDestroyed_ = false;
    Engine::Ref<Engine::VideoPlayer> videoPlayer_;
    Engine::Ref<Engine::GameObject> hostObject_;
    std::shared_ptr<Engine::Texture> renderTexture_;
    HideHandler hideElementDisplayingAd_;
    Engine::ScopedConnection endOfVideo_;
    Engine::ScopedConnection videoError_;
    Tasks::Task<void> currentClickTask_;
};

}  // namespace Talvane::CrossPromo
