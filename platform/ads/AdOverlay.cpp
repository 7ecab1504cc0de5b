/*
 * Turns the state of the simulated networks into one persistent canvas, and sends the user's
 * presses back to the network whose advert is on show. Get builds the whole widget tree once with
 * both kinds of advert hidden; after that Refresh only switches parts on and off and rewrites
 * texts, colours and the progress bar. State comes in through each network's Presentation and
 * VisibleBanner, and presses go out through button handlers that act on shown_. The overlay
 * decides nothing about an advert itself, so the effect of a press is drawn at the next Refresh.
 */
#include "platform/ads/AdOverlay.h"

#include <cmath>
#include <cstdio>

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIFactory.h"
#include "platform/ads/AdSimulators.h"
#include "platform/ads/SimulatedNetwork.h"

namespace Platform::Ads {
namespace {

using Engine::Color;
using Engine::UIFactory::CreateButton;
using Engine::UIFactory::CreateImage;
using Engine::UIFactory::CreateRect;
using Engine::UIFactory::CreateText;

// Above every screen of the game.
constexpr int kSortingOrder = 30000;

Engine::Ref<AdOverlay> gOverlay;

// Each network's creatives have a colour of their own, so a tester sees at a glance who
// served the advert.
Color NetworkColor(const std::string& network) {
    if (network == "MoPub") return {0.20f, 0.47f, 0.95f};
    if (network == "IronSource") return {0.45f, 0.28f, 0.85f};
    return {0.86f, 0.27f, 0.27f};
}

// Rounds up and stops at zero, so 4.2 seconds left reads "5", "0" appears only when no time is
// left, and an overrun of -0.3 also reads "0".
std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d", static_cast<int>(std::ceil(std::max(0.0, s))));
    return buf;
}

}  // namespace

BILLOW_COMPONENT(AdOverlay);

// With create false this only looks: it returns null while there is no overlay, so a caller can
// update an existing one without making it. A new overlay is stored in gOverlay after Build has
// filled in the parts that Refresh writes to.
AdOverlay* AdOverlay::Get(bool create) {
    if (gOverlay) return gOverlay.Get();
    if (!create) return nullptr;
    auto* go = Engine::GameObject::Create(kObjectName);
    Engine::Object::DontDestroyOnLoad(go);
    auto* overlay = go->AddComponent<AdOverlay>();
    overlay->Build();
    gOverlay = overlay;
    return overlay;
}

// Runs once per overlay, from Get. Texts that depend on the advert start empty and are filled by
// Refresh; fixed wording is set here and needs no handle.
void AdOverlay::Build() {
    auto* canvasObject = Engine::GameObject::Create("AdSimulatorCanvas", transform());
    canvasObject->AddComponent<Engine::RectTransform>();
    canvas_ = canvasObject->AddComponent<Engine::Canvas>();
    canvas_->sortingOrder = kSortingOrder;
    Engine::Transform* parent = canvasObject->transform();

    // Full-screen advert: a backdrop that takes every touch, the creative, the controls.
    Engine::Image* backdrop =
        CreateImage(parent, "Fullscreen", {0, 0}, {1080, 1920}, Color(0.05f, 0.05f, 0.08f, 0.96f));
    Engine::UIFactory::Stretch(backdrop->rectTransform());
    fullscreen_ = backdrop->gameObject();
    Engine::Transform* fs = backdrop->transform();
    header_ = CreateText(fs, "Header", {0, 860}, {1000, 90}, "", 48, Color(0.9f, 0.9f, 0.9f));

    creativeButton_ = CreateButton(fs, "Creative", {0, 60}, {920, 1180}, "", Color::White());
    // The creative is a button, and this is the Image on that same object, which Refresh tints
    // with the network's colour.
    creative_ = creativeButton_->GetComponent<Engine::Image>();
    title_ = CreateText(creativeButton_->transform(), "Title", {0, 120}, {860, 700}, "", 76,
                        Color::White());
    CreateText(creativeButton_->transform(), "Sponsor", {0, -430}, {860, 120},
               "Tap to visit the sponsor", 48, Color(1, 1, 1, 0.85f));

    status_ = CreateText(fs, "Status", {0, -640}, {1000, 90}, "", 56, Color::White());
    progressBack_ = CreateImage(fs, "ProgressTrack", {0, -730}, {920, 28}, Color(1, 1, 1, 0.2f));
    progressBack_->raycastTarget = false;
    progress_ = Engine::UIFactory::CreateFillBar(progressBack_->transform(), "Progress", {0, 0},
                                                 {920, 28}, Color(1.0f, 0.83f, 0.29f), 0);

    close_ = CreateButton(fs, "Close", {440, 830}, {150, 150}, "", Color(0.15f, 0.15f, 0.18f));
    closeLabel_ =
        CreateText(close_->transform(), "Label", {0, 0}, {150, 150}, "", 72, Color::White());

    // The rewarded video's "are you sure" question.
    Engine::Image* dim = CreateImage(fs, "Confirm", {0, 0}, {1080, 1920}, Color(0, 0, 0, 0.6f));
    Engine::UIFactory::Stretch(dim->rectTransform());
    // The question is a child of the full-screen object. Refresh leaves this flag alone when no
    // advert is on show and relies on hiding the parent.
    confirm_ = dim->gameObject();
    Engine::Image* dialog =
        CreateImage(dim->transform(), "Dialog", {0, 0}, {880, 600}, Color(0.97f, 0.97f, 0.97f));
    CreateText(dialog->transform(), "Question", {0, 130}, {800, 260},
               "Close the video?\nYou will lose your reward.", 56, Color(0.15f, 0.15f, 0.2f));
    resume_ = CreateButton(dialog->transform(), "Resume", {0, -90}, {700, 140}, "Keep watching",
                           Color(0.25f, 0.72f, 0.40f), Color::White());
    confirmClose_ =
        CreateButton(dialog->transform(), "CloseVideo", {0, -240}, {700, 120}, "Close video",
                     Color(0.82f, 0.82f, 0.85f), Color(0.25f, 0.25f, 0.3f));

    // The banner strip at the bottom edge (a 320 × 50 banner at the reference scale).
    Engine::Image* strip =
        CreateImage(parent, "Banner", {0, 0}, {1080, 170}, Color(0.97f, 0.97f, 0.97f), nullptr);
    // Anchor and pivot both sit at the bottom centre, so position (0, 0) puts the strip's lower
    // edge on the canvas edge whatever the height of the screen.
    auto* srt = strip->rectTransform();
    srt->anchorMin = srt->anchorMax = {0.5f, 0};
    srt->pivot = {0.5f, 0};
    srt->SetAnchoredPosition({0, 0});
    banner_ = strip->gameObject();
    Engine::Image* badge =
        CreateImage(strip->transform(), "Badge", {-470, 0}, {100, 60}, Color(1.0f, 0.83f, 0.29f));
    badge->raycastTarget = false;
    CreateText(badge->transform(), "Ad", {0, 0}, {100, 60}, "Ad", 40, Color(0.2f, 0.2f, 0.2f));
    bannerText_ = CreateText(strip->transform(), "Text", {60, 0}, {900, 150}, "", 44,
                             Color(0.2f, 0.2f, 0.25f));

    // Wraps an action so that shown_ is read at the moment of the press. The buttons are wired
    // once, while the network on show changes with each Refresh; a press with no advert on show
    // does nothing.
    auto act = [this](auto fn) {
        return [this, fn] {
            if (shown_) fn(*shown_);
        };
    };
    close_->onClick.Add(act([](SimulatedNetwork& n) { n.UserClose(); }));
    creativeButton_->onClick.Add(act([](SimulatedNetwork& n) { n.UserClick(); }));
    resume_->onClick.Add(act([](SimulatedNetwork& n) { n.UserConfirmClose(false); }));
    // Both answers go to the same call: true gives up the video, false (the button above) goes on
    // watching.
    confirmClose_->onClick.Add(act([](SimulatedNetwork& n) { n.UserConfirmClose(true); }));

    // Nothing is visible until the first Refresh finds something to show.
    fullscreen_->SetActive(false);
    banner_->SetActive(false);
}

// The order of the list decides: the first network with a presentation gets the screen, and the
// first with a visible banner gets the strip. The two may be different networks.
void AdOverlay::Refresh(const std::vector<SimulatedNetwork*>& networks) {
    // Chosen afresh on each call, so the buttons go dead as soon as no network presents an advert.
    // The pointer is borrowed from the list, not owned.
    shown_ = nullptr;
    std::optional<PresentationView> view;
    std::string bannerNetwork;
    for (auto* n : networks) {
        if (!view)
            if (auto v = n->Presentation()) {
                // The view and its network are taken together, so the buttons act on the same
                // advert that is drawn.
                view = v;
                shown_ = n;
            }
        // An empty name doubles as "none found yet", which keeps the first match.
        if (bannerNetwork.empty() && n->VisibleBanner()) bannerNetwork = n->name();
    }

    if (banner_) {
        // A full-screen advert covers the strip anyway.
        banner_->SetActive(!bannerNetwork.empty() && !view);
        if (!bannerNetwork.empty())
            bannerText_->SetText("<color=#9A9AA5>Test advert · " + bannerNetwork +
                                 "</color>   Billow — run, float, glide!");
    }
    if (!fullscreen_) return;
    fullscreen_->SetActive(view.has_value());
    if (!view) return;

    bool video = view->format == AdFormat::Rewarded;
    header_->SetText("<color=#FFD54A>TEST ADVERT</color>   " + view->network + " · " +
                     (video ? "rewarded video" : "interstitial"));
    creative_->color = NetworkColor(view->network);
    title_->SetText(video ? "Rewarded test video\n\nWatch to the end\nfor your reward"
                          : "Interstitial test advert\n\nBillow\nrun, float, glide!");
    progressBack_->gameObject()->SetActive(video);
    confirm_->SetActive(view->confirming);
    if (video) {
        // With 6 of 15 seconds played the bar is 0.4 full. A length of zero would divide by zero,
        // so it counts as a full bar.
        progress_->SetFillAmount(view->length > 0 ? static_cast<float>(view->elapsed / view->length)
                                                  : 1.0f);
        // A 15 second video at 3.2 seconds has 11.8 left and reads "Reward in 12 s".
        status_->SetText(view->completed
                             ? "Reward earned!"
                             : "Reward in " + Seconds(view->length - view->elapsed) + " s");
        closeLabel_->SetText("✕");
    } else {
        // An interstitial counts down in two places, here and on the close button: 1.5 of 5
        // seconds in, both show 4. Once closing is allowed this line empties and the button turns
        // into a cross.
        status_->SetText(
            view->closeAvailable ? "" : "Close in " + Seconds(view->length - view->elapsed));
        closeLabel_->SetText(view->closeAvailable ? "✕" : Seconds(view->length - view->elapsed));
    }
    // A video shows its cross from the start, so there only this flag tells whether a press
    // counts.
    close_->SetInteractable(view->closeAvailable);
}

void AdOverlay::OnApplicationPause(bool paused) {
    AdSimulators::SetPaused(paused);
}

// Asks the network again instead of keeping the view from the last Refresh, so it can return
// nullopt for an advert that has ended since. The flag is cleared first and is therefore false on
// each path without an advert.
std::optional<PresentationView> AdOverlay::ShownAdvert(bool* leftToPlayer) const {
    if (leftToPlayer) *leftToPlayer = false;
    if (!shown_) return std::nullopt;
    auto view = shown_->Presentation();
    if (view && leftToPlayer) *leftToPlayer = shown_->user() == UserMode::Manual;
    return view;
}

Engine::Button* AdOverlay::closeButton() const {
    return close_.Get();
}
Engine::Button* AdOverlay::creativeButton() const {
    return creativeButton_.Get();
}
Engine::Button* AdOverlay::confirmCloseButton() const {
    return confirmClose_.Get();
}
Engine::Button* AdOverlay::resumeButton() const {
    return resume_.Get();
}
Engine::GameObject* AdOverlay::bannerStrip() const {
    return banner_.Get();
}
Engine::GameObject* AdOverlay::fullscreen() const {
    return fullscreen_.Get();
}

}  // namespace Platform::Ads
