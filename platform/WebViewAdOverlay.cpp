/*
 * Draws cross-promotion adverts as engine UI: one lazily built object holds a full-screen panel
 * and a banner strip, each with its own looping video player and texture. A show call loads the
 * page and video path, starts the video, paints the panel and then reports the outcome. An empty
 * fullscreenId_ or bannerId_ means that no such advert is current. While a full-screen advert is
 * up, Update drives its countdown from the time it was shown, and the strip stays hidden until
 * EndFullscreen restores it. Interstitial and banner reports go out as messages, rewarded ones
 * through a worker thread.
 */
#include "platform/WebViewAdOverlay.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Console.h"
#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "engine/video/VideoPlayer.h"
#include "platform/HostPageReader.h"
#include "platform/ads/SdkCallbackThread.h"

namespace Platform {
namespace {

using Engine::Color;
using Engine::UIFactory::CreateButton;
using Engine::UIFactory::CreateImage;
using Engine::UIFactory::CreateText;

// Above the game's screens, below the advert network simulators' overlay.
constexpr int kSortingOrder = 29000;
// The game's night-sky purple and sunny yellow, for pages that name no colours.
const Color kDefaultBackground(0.17f, 0.11f, 0.31f);
const Color kDefaultAccent(1.0f, 0.84f, 0.35f);

Engine::Ref<WebViewAdOverlay> gOverlay;

// Rounds up, so the countdown does not read 0 while time is left: 2.1 gives "3" and 0.2 gives "1".
// Negative times give "0".
std::string Seconds(double s) {
    return std::to_string(static_cast<int>(std::ceil(std::max(0.0, s))));
}

// Scales each channel from 0..1 to 0..255, rounding to nearest, and drops alpha. The default
// accent (1.0, 0.84, 0.35) becomes 255, 214, 89, so "FFD659". The buffer fits six digits and the
// terminator, which relies on channels staying within 0..1.
std::string Hex(Color c) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", static_cast<int>(c.r * 255 + 0.5f),
                  static_cast<int>(c.g * 255 + 0.5f), static_cast<int>(c.b * 255 + 0.5f));
    return text;
}

}  // namespace

BILLOW_COMPONENT(WebViewAdOverlay);

// With create unset, a caller can ask for the overlay without bringing it into being, and gets
// null if there is none. The object is kept across scene loads, and Build runs before the pointer
// is published, so callers get a finished overlay.
WebViewAdOverlay* WebViewAdOverlay::Get(bool create) {
    if (gOverlay) return gOverlay.Get();
    if (!create) return nullptr;
    auto* go = Engine::GameObject::Create(kObjectName);
    Engine::Object::DontDestroyOnLoad(go);
    auto* overlay = go->AddComponent<WebViewAdOverlay>();
    overlay->Build();
    gOverlay = overlay;
    return overlay;
}

// Defined here because the header only forward-declares SdkCallbackThread, and destroying the
// unique_ptr needs the complete type.
WebViewAdOverlay::~WebViewAdOverlay() = default;

void WebViewAdOverlay::Build() {
    platformThread_ = std::make_unique<Ads::SdkCallbackThread>();
    fullscreenTexture_ = std::make_shared<Engine::Texture>(9, 16, kDefaultBackground);
    bannerTexture_ = std::make_shared<Engine::Texture>(9, 16, kDefaultBackground);

    auto* canvasObject = Engine::GameObject::Create("CrossPromoCanvas", transform());
    canvasObject->AddComponent<Engine::RectTransform>();
    canvasObject->AddComponent<Engine::Canvas>()->sortingOrder = kSortingOrder;
    Engine::Transform* parent = canvasObject->transform();

    // Full screen: the page's colour behind everything, so every touch lands on the advert.
    Engine::Image* backdrop =
        CreateImage(parent, "Fullscreen", {0, 0}, {1080, 1920}, kDefaultBackground);
    Engine::UIFactory::Stretch(backdrop->rectTransform());
    backdrop_ = backdrop;
    fullscreen_ = backdrop->gameObject();
    Engine::Transform* fs = backdrop->transform();
    CreateText(fs, "Sponsored", {-300, 870}, {420, 80}, "SPONSORED", 40, Color(1, 1, 1, 0.7f),
               Engine::TextAlignment::Left);
    video_ = CreateImage(fs, "Video", {0, 250}, {900, 1100}, Color::White(),
                         Engine::Sprite::FromTexture(fullscreenTexture_));
    video_->preserveAspect = true;
    // The picture takes no touches itself; they fall to the backdrop behind it.
    video_->raycastTarget = false;
    heading_ = CreateText(fs, "Heading", {0, -420}, {1000, 130}, "", 88, Color::White());
    text_ = CreateText(fs, "Text", {0, -535}, {960, 110}, "", 44, Color(1, 1, 1, 0.85f));
    callToAction_ = CreateButton(fs, "CallToAction", {0, -700}, {640, 170}, "", kDefaultAccent);
    callToActionLabel_ = CreateText(callToAction_->transform(), "Label", {0, 0}, {640, 170}, "", 64,
                                    kDefaultBackground);
    status_ = CreateText(fs, "Status", {0, -850}, {1000, 80}, "", 48, Color::White());
    close_ = CreateButton(fs, "Close", {440, 830}, {150, 150}, "", Color(0, 0, 0, 0.35f));
    closeLabel_ =
        CreateText(close_->transform(), "Label", {0, 0}, {150, 150}, "", 72, Color::White());
    auto* fullscreenPlayer = fullscreen_->AddComponent<Engine::VideoPlayer>();
    fullscreenPlayer->isLooping = true;
    fullscreenPlayer->targetTexture = fullscreenTexture_;
    fullscreenPlayer_ = fullscreenPlayer;

    // The banner strip at the bottom edge (a 320 × 50 banner at the reference scale).
    Engine::Button* strip =
        CreateButton(parent, "Banner", {0, 0}, {1080, 170}, "", kDefaultBackground);
    auto* srt = strip->GetComponent<Engine::RectTransform>();
    // Anchor and pivot both sit at the bottom centre, so position (0, 0) puts the strip flush with
    // the lower edge.
    srt->anchorMin = srt->anchorMax = {0.5f, 0};
    srt->pivot = {0.5f, 0};
    srt->SetAnchoredPosition({0, 0});
    bannerButton_ = strip;
    banner_ = strip->gameObject();
    bannerVideo_ = CreateImage(strip->transform(), "Video", {-450, 0}, {150, 150}, Color::White(),
                               Engine::Sprite::FromTexture(bannerTexture_));
    bannerVideo_->preserveAspect = true;
    bannerVideo_->raycastTarget = false;
    bannerText_ = CreateText(strip->transform(), "Text", {70, 0}, {860, 150}, "", 46,
                             Color::White(), Engine::TextAlignment::Left);
    auto* bannerPlayer = banner_->AddComponent<Engine::VideoPlayer>();
    bannerPlayer->isLooping = true;
    bannerPlayer->targetTexture = bannerTexture_;
    bannerPlayer_ = bannerPlayer;

    close_->onClick.Add([this] { CloseFullscreen(); });
    callToAction_->onClick.Add([this] { ClickFullscreen(); });
    // The id is read at the time of the press, so one handler serves whichever banner is current.
    bannerButton_->onClick.Add([this] {
        if (!bannerId_.empty() && bannerVisible_)
            Engine::Messages::Send(kBannerReceiver, "OnBannerClicked", bannerId_);
    });
    fullscreen_->SetActive(false);
    banner_->SetActive(false);
}

// Reads the host page first, then takes the video path from the display content. For
// {"$asset_path_0$": "/a/b.mp4"} the creative's path is "/a/b.mp4". Whether that file can be
// played is found out later, by PlayInto.
std::optional<WebViewAdOverlay::Creative> WebViewAdOverlay::Load(const std::string& hostPath,
                                                                 const std::string& displayContent,
                                                                 std::string* why) {
    auto page = HostPageReader::ReadFile(hostPath, why);
    if (!page) return std::nullopt;
    // The false turns exceptions off, so malformed text yields a discarded value. The object test
    // must come before the key lookup, since indexing an array or number by name would throw.
    auto content = nlohmann::json::parse(displayContent, nullptr, false);
    if (content.is_discarded() || !content.is_object() || !content.contains("$asset_path_0$") ||
        !content["$asset_path_0$"].is_string()) {
        if (why) *why = "the display content names no video";
        return std::nullopt;
    }
    return Creative{std::move(*page), content["$asset_path_0$"].get<std::string>()};
}

// Stops the player before changing its source, so even a failed start ends whatever it was
// playing.
bool WebViewAdOverlay::PlayInto(Engine::VideoPlayer* player, const std::string& path,
                                std::string* why) {
    player->Stop();
    player->url = path;
    if (player->Play()) return true;
    if (why) *why = player->lastError();
    return false;
}

// Fills either the strip or the full-screen panel, falling back where the page is silent: title
// for a missing heading, "Play now" for a missing call to action, and the default colours. A
// banner packs name and action into one rich-text line, such as "<color=#FFD659>Name</color>
// Play now", and leaves out the page's longer text.
void WebViewAdOverlay::Paint(const Creative& creative, bool banner) {
    const Color background = creative.page.background.value_or(kDefaultBackground);
    const Color accent = creative.page.accent.value_or(kDefaultAccent);
    const std::string name =
        !creative.page.heading.empty() ? creative.page.heading : creative.page.title;
    const std::string action =
        creative.page.callToAction.empty() ? "Play now" : creative.page.callToAction;
    if (banner) {
        bannerButton_->GetComponent<Engine::Image>()->color = background;
        bannerText_->SetText("<color=#" + Hex(accent) + ">" + name + "</color>   " + action);
        return;
    }
    backdrop_->color = background;
    heading_->SetText(name);
    text_->SetText(creative.page.text);
    callToAction_->GetComponent<Engine::Image>()->color = accent;
    callToActionLabel_->SetText(action);
    // The label takes the background colour because it lies on a button filled with the accent.
    callToActionLabel_->color = background;
}

// Works from kind_, fullscreenId_ and listener_, so these must describe the advert being reported
// when it is called. Interstitials use only the first name and drop the data. For rewarded adverts
// the posted call holds its own listener, id and texts, so the fields may be cleared before the
// worker gets to it.
void WebViewAdOverlay::ReportFullscreen(const char* interstitialMethod, const char* rewardedEvent,
                                        const std::string& data) {
    if (kind_ == Kind::Interstitial) {
        Engine::Messages::Send(kInterstitialReceiver, interstitialMethod, fullscreenId_);
        return;
    }
    if (!listener_) return;
    // The platform calls the listener from a thread of its own.
    platformThread_->Post([listener = listener_, id = fullscreenId_,
                           event = std::string(rewardedEvent),
                           data] { listener->Call("OnAdEventReceived", id, event, data); });
}

// Only one full-screen advert can be up at a time. The new id, kind and listener are put in place
// before the outcome is known, because ReportFullscreen reads them even for a failure. If A is on
// screen and B is requested, B is reported as not shown, then A's values are put back and its
// video is never touched. The id must not be empty, since that means nothing is on screen.
void WebViewAdOverlay::ShowFullscreen(Kind kind, const std::string& id, const std::string& hostPath,
                                      const std::string& displayContent, NativeObjectPtr listener) {
    std::string why;
    std::optional<Creative> creative;
    if (!fullscreenId_.empty())
        why = "another advert is on screen";
    else
        creative = Load(hostPath, displayContent, &why);
    const std::string previousId = fullscreenId_;
    const Kind previousKind = kind_;
    NativeObjectPtr previousListener = listener_;
    kind_ = kind;
    fullscreenId_ = id;
    listener_ = std::move(listener);
    if (creative && !PlayInto(fullscreenPlayer_.Get(), creative->videoPath, &why)) creative.reset();
    if (!creative) {
        Engine::Console::LogWarning("Cross-promotion web view: advert " + id +
                                    " not shown: " + why);
        ReportFullscreen("OnAdFailedToShow", "shown", "false");
        // Whatever was on screen stays.
        fullscreenId_ = previousId;
        kind_ = previousKind;
        listener_ = std::move(previousListener);
        return;
    }
    Paint(*creative, false);
    video_->sprite = Engine::Sprite::FromTexture(fullscreenTexture_);
    shownAt_ = Engine::Time::realtimeSinceStartup();
    const double length = fullscreenPlayer_->info().length;
    // A rewarded advert waits for its whole video but at least kRewardDelay: a 3 s video waits 5
    // s, a 30 s one waits 30 s. Interstitials ignore the length.
    waitSeconds_ = kind == Kind::Interstitial ? kCloseDelay
                                              : std::max(kRewardDelay, static_cast<float>(length));
    rewardEarned_ = false;
    fullscreen_->SetActive(true);
    if (banner_) banner_->SetActive(false);
    // Sets the close button, its label and the status at once, so nothing left over from the
    // previous advert shows until the next frame. It needs the start time and wait set above.
    Update();
    ReportFullscreen("OnAdShown", "shown", "true");
}

void WebViewAdOverlay::ClickFullscreen() {
    if (fullscreenId_.empty()) return;
    ReportFullscreen("OnAdClicked", "click", "");
}

void WebViewAdOverlay::CloseFullscreen() {
    if (fullscreenId_.empty()) return;
    const double elapsed = Engine::Time::realtimeSinceStartup() - shownAt_;
    // The time is checked again here, not just through the button's state. A rewarded advert may
    // be closed early, which costs the reward.
    if (kind_ == Kind::Interstitial && elapsed < waitSeconds_) return;  // not yet
    // Must come before EndFullscreen, which clears the id and listener the report needs.
    ReportFullscreen("OnAdHidden", "hidden", rewardEarned_ ? "true" : "false");
    EndFullscreen();
}

void WebViewAdOverlay::EndFullscreen() {
    fullscreenId_.clear();
    listener_.reset();
    fullscreenPlayer_->Stop();
    fullscreen_->SetActive(false);
    // Brings the strip back only if a banner was shown and not hidden since, including one
    // requested while this advert was up.
    if (banner_) banner_->SetActive(bannerVisible_);
}

void WebViewAdOverlay::ShowBanner(const std::string& id, const std::string& hostPath,
                                  const std::string& displayContent) {
    // The replaced banner is told first, before the new one is loaded. Showing the same id again
    // sends no such message.
    if (!bannerId_.empty() && bannerId_ != id)
        Engine::Messages::Send(kBannerReceiver, "OnBannerOverriden", bannerId_);
    std::string why;
    auto creative = Load(hostPath, displayContent, &why);
    if (creative && !PlayInto(bannerPlayer_.Get(), creative->videoPath, &why)) creative.reset();
    if (!creative) {
        Engine::Console::LogWarning("Cross-promotion web view: banner " + id +
                                    " not shown: " + why);
        if (bannerId_ == id) bannerId_.clear();
        bannerVisible_ = false;
        banner_->SetActive(false);
        Engine::Messages::Send(kBannerReceiver, "OnBannerFailedToShow", id);
        return;
    }
    Paint(*creative, true);
    bannerVideo_->sprite = Engine::Sprite::FromTexture(bannerTexture_);
    bannerId_ = id;
    bannerVisible_ = true;
    // Under a full-screen advert the strip stays inactive although it counts as visible;
    // EndFullscreen activates it later.
    banner_->SetActive(fullscreenId_.empty());
    Engine::Messages::Send(kBannerReceiver, "OnBannerShown", id);
}

// Keeps bannerId_, so a hidden banner can still be unloaded and reported. Clearing bannerVisible_
// stops EndFullscreen from bringing the strip back.
void WebViewAdOverlay::HideBanner() {
    bannerVisible_ = false;
    bannerPlayer_->Pause();
    banner_->SetActive(false);
}

void WebViewAdOverlay::UnloadBanner() {
    if (bannerId_.empty()) return;
    HideBanner();
    bannerPlayer_->Stop();
    // The exchange empties bannerId_ before the message goes out, so a receiver that looks at the
    // overlay finds no banner, and a second unload does nothing.
    Engine::Messages::Send(kBannerReceiver, "OnBannerUnloaded",
                           std::exchange(bannerId_, std::string()));
}

void WebViewAdOverlay::Update() {
    if (fullscreenId_.empty()) return;
    const double elapsed = Engine::Time::realtimeSinceStartup() - shownAt_;
    // Worked out afresh from the start time each frame, so uneven frames add no drift. An
    // interstitial 1.2 s in has 1.8 s left and its button reads "2".
    const double left = waitSeconds_ - elapsed;
    if (kind_ == Kind::Interstitial) {
        const bool closable = left <= 0;
        close_->SetInteractable(closable);
        closeLabel_->SetText(closable ? "✕" : Seconds(left));
        status_->SetText("");
        return;
    }
    // Once earned, the reward stays earned until the next advert is shown. CloseFullscreen reports
    // this flag and does not look at the clock itself.
    if (left <= 0) rewardEarned_ = true;
    close_->SetInteractable(true);
    closeLabel_->SetText("✕");
    status_->SetText(rewardEarned_ ? "Reward earned!" : "Reward in " + Seconds(left) + " s");
}

void WebViewAdOverlay::WaitForListenerCalls() {
    // Rewarded reports are only queued when a show, click or close returns, so a test waits here
    // before checking what the listener heard.
    platformThread_->WaitIdle();
}

Engine::GameObject* WebViewAdOverlay::fullscreen() const {
    return fullscreen_.Get();
}
Engine::GameObject* WebViewAdOverlay::bannerStrip() const {
    return banner_.Get();
}
Engine::Button* WebViewAdOverlay::closeButton() const {
    return close_.Get();
}
Engine::Button* WebViewAdOverlay::callToActionButton() const {
    return callToAction_.Get();
}
Engine::Button* WebViewAdOverlay::bannerButton() const {
    return bannerButton_.Get();
}
Engine::Text* WebViewAdOverlay::statusText() const {
    return status_.Get();
}

}  // namespace Platform
