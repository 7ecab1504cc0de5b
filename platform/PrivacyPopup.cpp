/*
 * Shows the terms and privacy popup over the game and tells the game when it is accepted. Show
 * builds the canvas, keeps a reference to the popup in the shared State and may stop time; the
 * link buttons open a page and leave the popup up, while Accept restores time, sends the closed
 * message and destroys the object. Press and automatic acceptance go through the same buttons as a
 * click. Native callers reach Configure and Show through the class registered here, and Configure
 * has to come before Show to affect that popup.
 */
#include "platform/PrivacyPopup.h"

#include "engine/core/Behaviour.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFactory.h"
#include "engine/ui/UISystem.h"
#include "platform/NativeClassBuilder.h"

namespace Platform {
namespace {

// The look: a dimmed game behind a light panel, dark text, two quiet link buttons and one
// accent button, each with a darker bottom edge.
const Engine::Color kDim(0.05f, 0.03f, 0.10f, 0.62f);
const Engine::Color kPanel(0.99f, 0.97f, 1.0f, 1.0f);
const Engine::Color kPanelEdge(0.80f, 0.72f, 0.90f, 1.0f);
const Engine::Color kInk(0.16f, 0.12f, 0.26f, 1.0f);
const Engine::Color kBody(0.30f, 0.26f, 0.40f, 1.0f);
const Engine::Color kLink(0.90f, 0.88f, 0.98f, 1.0f);
const Engine::Color kLinkEdge(0.70f, 0.66f, 0.86f, 1.0f);
const Engine::Color kAccent(1.0f, 0.42f, 0.56f, 1.0f);
const Engine::Color kAccentEdge(0.80f, 0.25f, 0.40f, 1.0f);
const Engine::Color kWhite(1, 1, 1, 1);

// Canvas units of the 1080 × 1920 reference.
constexpr float kPanelWidth = 920, kPanelHeight = 1240;
constexpr float kButtonWidth = 760, kLinkHeight = 160, kAcceptHeight = 190;
// The two link buttons sit 190 units apart and are 160 high, which leaves 30 between them, 12 of
// it taken by the darker edge under the upper one.
constexpr float kPrivacyY = -70, kTermsY = -260, kAcceptY = -470;

class PopupBehaviour;

// One set for the whole process: the settings outlast each popup, and open names the latest one
// shown.
struct State {
    bool pauseGame = true;
    bool acceptAutomatically = false;
    bool saidHeadlessWaits = false;
    Engine::Ref<PopupBehaviour> open;
};
State& state() {
    static State s;
    return s;
}

class PopupBehaviour final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Button> privacy, terms, accept;
    PrivacyPopup::Texts texts;
    std::optional<float> pausedTimeScale;  // the scale to restore
    bool answered = false;

    void Update() override {
        // Headless acceptance goes through the button, as a click would.
        if (state().acceptAutomatically && !answered && accept) accept->Press();
    }
    // Also covers a popup destroyed by something other than Accept: time runs again and the log
    // gets the answer "none", but no closed message is sent.
    void OnDestroy() override {
        Resume();
        if (!answered) {
            Engine::EventLog::Write("privacy_popup_closed", {{"answer", "none"}});
            Engine::Console::Log("The privacy popup was closed without an answer");
        }
    }
    void Open(const std::string& which, const std::string& url) {
        Engine::EventLog::Write("privacy_popup_link", {{"document", which}});
        Engine::Application::OpenURL(url);
    }
    void Accept() {
        if (answered) return;
        // Set before anything else, so a second press does nothing and IsOpen() is already false
        // when the message goes out. Time is restored before the message as well.
        answered = true;
        Resume();
        Engine::EventLog::Write("privacy_popup_closed", {{"answer", "accepted"}});
        Engine::Messages::Send(PrivacyPopup::kReceiverObject, PrivacyPopup::kClosedMessage, "");
        Engine::Object::Destroy(gameObject());
    }
    void Resume() {
        // std::exchange empties the optional as it hands out the value. A popup opened at scale
        // 0.5 sets 0.5 back in Accept, and the Resume in OnDestroy then changes nothing, even if
        // the game has chosen another scale since.
        if (pausedTimeScale) Engine::Time::SetTimeScale(*std::exchange(pausedTimeScale, {}));
    }
};

// Builds a button from two images of one size, the edge 12 units lower, so only a thin strip of it
// shows under the face. The edge takes no touches. The label is a separate text, 40 units narrower
// than the face, so that rich text can be turned off and markup in the caller's words is not
// interpreted.
Engine::Button* MakeButton(Engine::Transform* parent, const std::string& name, float y,
                           float height, const std::string& label, Engine::Color face,
                           Engine::Color edge, Engine::Color ink, float fontSize) {
    auto* shadow = Engine::UIFactory::CreateImage(parent, name + " Edge", {0, y - 12},
                                                  {kButtonWidth, height}, edge);
    shadow->raycastTarget = false;
    auto* button =
        Engine::UIFactory::CreateButton(parent, name, {0, y}, {kButtonWidth, height}, "", face);
    auto* text = Engine::UIFactory::CreateText(button->transform(), "Label", {0, 0},
                                               {kButtonWidth - 40, height}, label, fontSize, ink);
    text->richText = false;
    return button;
}

// Accept leaves the switch for the final return, so every path yields a reference into the popup.
// The button behind that reference may be gone, which the callers check.
Engine::Ref<Engine::Button>& ControlRef(PopupBehaviour& popup, PrivacyPopup::Control control) {
    switch (control) {
        case PrivacyPopup::Control::PrivacyButton:
            return popup.privacy;
        case PrivacyPopup::Control::TermsButton:
            return popup.terms;
        case PrivacyPopup::Control::AcceptButton:
            break;
    }
    return popup.accept;
}

// Works from back to front: the dim layer, the panel's edge, the panel, then the texts and buttons
// as children of the panel. The buttons must be stored in popup before their handlers are attached
// below.
void Build(PopupBehaviour& popup, const PrivacyPopup::Texts& t) {
    Engine::Transform* root = popup.transform();
    auto* dim = Engine::UIFactory::CreateImage(root, "Dim", {0, 0}, {0, 0}, kDim);
    Engine::UIFactory::Stretch(dim->rectTransform());  // catches every touch behind the panel
    Engine::UIFactory::CreateImage(root, "Panel Edge", {0, -16}, {kPanelWidth, kPanelHeight},
                                   kPanelEdge);
    auto* panel =
        Engine::UIFactory::CreateImage(root, "Panel", {0, 0}, {kPanelWidth, kPanelHeight}, kPanel);
    Engine::Transform* p = panel->transform();
    auto* title =
        Engine::UIFactory::CreateText(p, "Title", {0, 470}, {kButtonWidth, 200}, t.title, 96, kInk);
    title->richText = false;
    auto* content = Engine::UIFactory::CreateText(p, "Content", {0, 215}, {kButtonWidth, 300},
                                                  t.content, 54, kBody);
    content->richText = false;
    popup.privacy = MakeButton(p, "Privacy Policy", kPrivacyY, kLinkHeight, t.privacyButton, kLink,
                               kLinkEdge, kInk, 56);
    popup.terms = MakeButton(p, "Terms of Service", kTermsY, kLinkHeight, t.termsButton, kLink,
                             kLinkEdge, kInk, 56);
    popup.accept = MakeButton(p, "Accept", kAcceptY, kAcceptHeight, t.acknowledgeButton, kAccent,
                              kAccentEdge, kWhite, 64);
    // The handlers hold a Ref and ask it again at each click, so a click that comes after the
    // popup is gone does nothing instead of using a dangling pointer.
    Engine::Ref<PopupBehaviour> self(&popup);
    popup.privacy->onClick.Add([self] {
        if (auto* s = self.Get()) s->Open("privacy", s->texts.privacyUrl);
    });
    popup.terms->onClick.Add([self] {
        if (auto* s = self.Get()) s->Open("terms", s->texts.termsUrl);
    });
    popup.accept->onClick.Add([self] {
        if (auto* s = self.Get()) s->Accept();
    });
}

// All seven parameters are text and terms come before privacy, so two swapped arguments would pass
// the bridge's check of count and kinds and show up only on screen.
NativeResult ShowCall(std::string title, std::string content, std::string termsButton,
                      std::string privacyButton, std::string acknowledgeButton,
                      std::string termsUrl, std::string privacyUrl) {
    if (!PrivacyPopup::Show(
            {title, content, termsButton, privacyButton, acknowledgeButton, termsUrl, privacyUrl}))
        return NativeResult::Fail(NativeError::Failed, "the privacy popup is open already");
    return NativeResult::Ok();
}

// The initialiser does the registering. No constructor is declared, so New on this class answers
// MethodNotFound.
const bool registered =
    NativeClassBuilder<>(PrivacyPopup::kClassName)
        .StaticMethod("ConfigureTosAndPrivacyPolicyPopup",
                      [](bool pauseGame) { PrivacyPopup::Configure(pauseGame); })
        .StaticMethod("ShowTosAndPrivacyPolicyPopup", ShowCall)
        .Register();

}  // namespace

void PrivacyPopup::Configure(bool pauseGame) {
    // Read by the next Show; a popup already open leaves time as it set it.
    state().pauseGame = pauseGame;
}

bool PrivacyPopup::IsOpen() {
    PopupBehaviour* open = state().open.Get();
    // An accepted popup counts as closed even while its object still exists, so a new one can be
    // shown straight away.
    return open && !open->answered;
}

bool PrivacyPopup::Show(const Texts& texts) {
    State& s = state();
    if (IsOpen()) {
        Engine::Console::LogWarning("The privacy popup is open already; a second one is refused");
        return false;
    }
    Engine::GameObject* go = Engine::SceneManager::PersistentScene()->CreateRoot("PrivacyPopup");
    go->AddComponent<Engine::RectTransform>();
    go->AddComponent<Engine::Canvas>()->sortingOrder = 1000;  // over every screen of the game
    auto* popup = go->AddComponent<PopupBehaviour>();
    popup->texts = texts;
    Build(*popup, texts);
    s.open = popup;
    if (s.pauseGame) {
        // The scale in force is saved rather than taken to be 1, so a game running slowed down
        // comes back slowed down.
        popup->pausedTimeScale = Engine::Time::timeScale();
        Engine::Time::SetTimeScale(0.0f);
    }
    Engine::EventLog::Write("privacy_popup_shown", {{"pause", s.pauseGame}});
    // The flag is not cleared again, so the warning and its event appear once per process; later
    // popups in a windowless run wait without repeating them.
    if (Engine::Application::isBatchMode() && !s.acceptAutomatically && !s.saidHeadlessWaits) {
        s.saidHeadlessWaits = true;
        Engine::Console::LogWarning(
            "The privacy popup waits for an answer, and this run has no window to give it in: "
            "the game stays at the loading screen. Pass --accept-privacy to accept it.");
        Engine::EventLog::Write("privacy_popup_waiting");
    }
    return true;
}

std::optional<PrivacyPopup::Texts> PrivacyPopup::CurrentTexts() {
    if (!IsOpen()) return std::nullopt;
    // IsOpen() has just found a live popup behind the reference, so Get() is used without a check
    // of its own.
    return state().open.Get()->texts;
}

bool PrivacyPopup::Press(Control control) {
    if (!IsOpen()) return false;
    Engine::Button* button = ControlRef(*state().open.Get(), control).Get();
    if (!button) return false;
    // Answering true means the button was pressed, not that the popup has closed: the link buttons
    // leave it open.
    button->Press();
    return true;
}

std::optional<Engine::Vector2> PrivacyPopup::ScreenPosition(Control control) {
    if (!IsOpen()) return std::nullopt;
    Engine::Button* button = ControlRef(*state().open.Get(), control).Get();
    if (!button) return std::nullopt;
    // A popup opened in this frame has not been through a layout pass yet: its rectangles are
    // still the unanchored ones, and a tap aimed there would miss the button it is meant for.
    Engine::UISystem::UpdateLayout();
    Engine::Rect r = button->gameObject()->GetComponent<Engine::RectTransform>()->ScreenRect();
    // The centre of the button: a rectangle at x 100 with width 200 gives x 200.
    return Engine::Vector2{r.x + r.width / 2, r.y + r.height / 2};
}

void PrivacyPopup::SetAcceptAutomatically(bool accept) {
    // Update reads this flag each time it runs, so switching it on also accepts a popup that is
    // already open.
    state().acceptAutomatically = accept;
}

bool PrivacyPopup::acceptAutomatically() {
    return state().acceptAutomatically;
}

}  // namespace Platform
