// The desktop privacy popup in a real window: drawn over the game (dimmed behind it), its accept
// button clicked through the window's mouse events, answered to the proxy object by message.

#include <SDL.h>

#include "VisualFixture.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/io/Application.h"
#include "platform/PrivacyPopup.h"

using namespace Engine;
using Platform::PrivacyPopup;

namespace {

const Color kBackground{0.15f, 0.15f, 0.20f};
const Color kAccent{1.0f, 0.42f, 0.56f};
const Color kPanel{0.99f, 0.97f, 1.0f};

// Stands for the game's proxy object: counts the popup's closing notices.
class ClosedReceiver final : public Behaviour {
public:
    int closed = 0;
    void Awake() override {
        RegisterMessage(PrivacyPopup::kClosedMessage, [this](const std::string&) { ++closed; });
    }
};

class PrivacyPopupVisualTest : public VisualTest::VisualFixture {
protected:
    void SetUp() override {
        VisualFixture::SetUp();
        if (IsSkipped()) return;
        CreatePlainCamera(kBackground);
        receiver =
            GameObject::Create(PrivacyPopup::kReceiverObject)->AddComponent<ClosedReceiver>();
        previousOpener = Application::SetURLHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        Input::AddSource(window().get());
    }
    void TearDown() override {
        if (!IsSkipped()) {
            Input::RemoveSource(window().get());
            Application::SetURLHandler(previousOpener);
        }
        VisualFixture::TearDown();
    }
    // A click at a screen point (engine pixels from the bottom left), as SDL delivers it.
    void Click(Vector2 screen) {
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = int(screen.x);
            e.button.y = VisualTest::kHeight - 1 - int(screen.y);
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
            EngineLoop::RunFrame();
        }
    }
    ClosedReceiver* receiver = nullptr;
    std::vector<std::string> opened;
    Application::URLHandler previousOpener;
};

TEST_F(PrivacyPopupVisualTest, ModalOverTheGameOpensBothDocumentsAndAcceptClosesIt) {
    PrivacyPopup::Configure(true);
    ASSERT_TRUE(PrivacyPopup::Show({"Important Notice",
                                    "I confirm I have read and accept the Privacy Policy and "
                                    "Terms of Service.",
                                    "Terms of Service", "Privacy Policy", "Accept & Continue",
                                    "https://example.com/terms", "https://example.com/privacy"}));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    Texture shown = Capture("privacy-popup");
    auto accept = PrivacyPopup::ScreenPosition(PrivacyPopup::Control::AcceptButton);
    auto privacy = PrivacyPopup::ScreenPosition(PrivacyPopup::Control::PrivacyButton);
    auto terms = PrivacyPopup::ScreenPosition(PrivacyPopup::Control::TermsButton);
    ASSERT_TRUE(accept && privacy && terms);

    // The accent button above its label's line, the panel beside the buttons, the game dimmed
    // in the corner.
    EXPECT_COLOR_NEAR(At(shown, {accept->x, accept->y + 22}), kAccent, 8);
    EXPECT_COLOR_NEAR(At(shown, {accept->x - 140, accept->y + 70}), kPanel, 8);
    Color dimmed = At(shown, {4, 4});
    EXPECT_LT(dimmed.r, kBackground.r - 0.04f) << "the game behind is dimmed";
    EXPECT_LT(dimmed.b, kBackground.b - 0.04f);
    EXPECT_GT(accept->y, 0);
    EXPECT_LT(terms->y, privacy->y) << "privacy above terms, accept below both";
    EXPECT_LT(accept->y, terms->y);

    Click(*privacy);
    Click(*terms);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/privacy",
                                                "https://example.com/terms"}));
    EXPECT_TRUE(PrivacyPopup::IsOpen());
    EXPECT_EQ(receiver->closed, 0);

    Click(*accept);
    EXPECT_FALSE(PrivacyPopup::IsOpen());
    EngineLoop::RunFrame();  // the notice is delivered at the next drain
    EXPECT_EQ(receiver->closed, 1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Texture after = Capture("privacy-popup-closed");
    EXPECT_COLOR_NEAR(At(after, {accept->x, accept->y + 22}), kBackground, 4);
    EXPECT_COLOR_NEAR(At(after, {4, 4}), kBackground, 4);
}

}  // namespace
