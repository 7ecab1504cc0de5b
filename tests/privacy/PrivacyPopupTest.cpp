// The privacy popup through the desktop popup (headless here; tests/visual shows it in a window).
#include <string>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "foundation/core/ServiceRegistry.h"
#include "foundation/utility/NativeProxyUtility.h"
#include "platform/PrivacyPopup.h"
#include "privacy/ILocalizationService.h"
#include "privacy/PrivacyPolicyView.h"
#include "privacy/PrivacyPolicyViewController.h"
#include "privacy/PrivacySupport.h"
#include "privacy/SystemLocaleProvider.h"

using namespace PrivacyTest;
using Engine::LogLevel;
using Platform::PrivacyPopup;

namespace {

// Fixture for showing the privacy view directly, without the consent service. Addresses that the
// popup opens are caught in a list, and the handler and locale settings that outlive a test are
// put back at its end.
class PopupFixture : public ConsentFixture {
protected:
    void SetUp() override {
        ConsentFixture::SetUp();
        // The handler captures this fixture, so it must not stay installed after the test; the
        // previous one is kept for TearDown.
        previousOpener = Engine::Application::SetURLHandler([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override {
        Engine::Application::SetURLHandler(previousOpener);
        Engine::Application::SetDefaultLocaleOverride(std::nullopt);
        Talvane::Privacy::SystemLocaleProvider::Reset();
        ConsentFixture::TearDown();
    }
    void UseLocale(const std::string& language, const std::string& country) {
        // The provider is initialised after the override, so that it resolves the culture from the
        // new locale.
        Engine::Application::SetDefaultLocaleOverride(Engine::Locale{language, country});
        Talvane::Privacy::SystemLocaleProvider::Initialize();
    }
    // The popup's settings go under their own key, while the consent node is left out; extra
    // carries further top-level nodes, such as the services setup.
    void WritePopupNode(nlohmann::json node, nlohmann::json extra = nlohmann::json::object()) {
        extra["core.default_pp_screen"] = std::move(node);
        WriteConfig(std::nullopt, std::move(extra));
    }
    // Shows `view` for two kinds and waits for the popup.
    Task<ConsentViewResult> ShowFor(PrivacyPolicyView& view) {
        auto shown = view.Show({{ConsentType::PrivacyPolicy, ConsentStatus::Unknown},
                                {ConsentType::Analytics, ConsentStatus::Denied}});
        // A refused showing is complete at once without a popup of its own, so either state passes
        // here and the caller checks which one it got.
        EXPECT_TRUE(PrivacyPopup::IsOpen() || shown.IsCompleted());
        return shown;
    }

    std::vector<std::string> opened;
    Engine::Application::URLHandler previousOpener;
};

// The language code and the tag are separate, so that two entries for one language can still be
// told apart by the tag in their addresses.
nlohmann::json Urls(const std::string& code, const std::string& tag) {
    return {{"isoLanguageCode", code},
            {"privacyPolicyUrl", "https://example.com/" + tag + "/privacy"},
            {"termsOfServiceUrl", "https://example.com/" + tag + "/terms"}};
}

struct PopupCase {
    const char* name;
    std::string language, country;
    nlohmann::json localizedUrls;
    bool pause;
    std::string culture;  // what the device's culture resolves to
    std::string urlTag;   // whose addresses the buttons open
    std::vector<std::string> errors;
};

class PrivacyPopupTest : public PopupFixture, public ::testing::WithParamInterface<PopupCase> {};

}  // namespace

// Walks one popup from opening to answer: the documents open without closing it, and accepting
// grants every kind it was shown for, restores the time scale and removes the proxy.
TEST_P(PrivacyPopupTest, PopupOpensTheDocumentsOfTheDevicesLanguageAndAcceptGrantsEveryKind) {
    const PopupCase& c = GetParam();
    UseLocale(c.language, c.country);
    EXPECT_EQ(Talvane::Privacy::SystemLocaleProvider::Culture().Name, c.culture);
    WritePopupNode({{"termsOfServiceUrl", "https://example.com/default/terms"},
                    {"privacyPolicyUrl", "https://example.com/default/privacy"},
                    {"localizedUrls", c.localizedUrls},
                    {"pauseGameWhenDisplayingPopup", c.pause}});
    // Faulty entries are expected to be reported when the view is shown, and not before.
    for (const auto& error : c.errors) EXPECT_EQ(Count(LogLevel::Error, error), 0) << "too early";

    auto view = std::make_shared<PrivacyPolicyView>();
    // 23 is 1 + 2 + 4 + 16, so AdvertisingIdentifier is the kind this view does not ask for.
    EXPECT_EQ(view->SupportedConsentTypes(), static_cast<ConsentType>(23));
    // A scale of 0.5 differs from both the pause and the usual 1, so the later check can tell a
    // restored scale from one reset to 1.
    Engine::Time::SetTimeScale(0.5f);
    auto shown = ShowFor(*view);
    ASSERT_TRUE(PrivacyPopup::IsOpen());
    for (const auto& error : c.errors) EXPECT_EQ(Count(LogLevel::Error, error), 1) << error;
    auto texts = PrivacyPopup::CurrentTexts();
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->title, "Important Notice");
    EXPECT_EQ(texts->acknowledgeButton, "Accept & Continue");
    EXPECT_EQ(Engine::Time::timeScale(), c.pause ? 0.0f : 0.5f);

    ASSERT_TRUE(PrivacyPopup::Press(PrivacyPopup::Control::PrivacyButton));
    ASSERT_TRUE(PrivacyPopup::Press(PrivacyPopup::Control::TermsButton));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/" + c.urlTag + "/privacy",
                                                "https://example.com/" + c.urlTag + "/terms"}));
    RunFrames(3);
    EXPECT_FALSE(shown.IsCompleted()) << "opening a document does not answer";

    ASSERT_TRUE(PrivacyPopup::Press(PrivacyPopup::Control::AcceptButton));
    ASSERT_TRUE(RunUntil([&] { return shown.IsCompleted(); }));
    // The second kind went in as Denied and comes back Granted.
    EXPECT_EQ(shown.Result().ConsentsStatuses(),
              (ConsentStatusList{{ConsentType::PrivacyPolicy, ConsentStatus::Granted},
                                 {ConsentType::Analytics, ConsentStatus::Granted}}));
    EXPECT_FALSE(PrivacyPopup::IsOpen());
    EXPECT_EQ(Engine::Time::timeScale(), 0.5f);
    // One more frame leaves room for the proxy object's removal before it is looked up.
    RunFrames(1);
    EXPECT_EQ(Talvane::Utility::NativeProxyUtility::Find(PrivacyPolicyView::ProxyObjectName),
              nullptr);
    auto closed = Events("privacy_popup_closed");
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0]["answer"], "accepted");
    EXPECT_EQ(Events("privacy_popup_shown").size(), 1u);
}

// For de-AT the entry de is used, and without one the addresses outside the list apply. The pair
// pt and JP is no known culture, so it resolves to pt, which matches the code PT since case is
// ignored. In the last case entry 0 has an empty code, entry 2 repeats de as DE and entry 3 is no
// object; each is reported by its index, and entry 1 serves the buttons.
INSTANTIATE_TEST_SUITE_P(Cases, PrivacyPopupTest,
                         ::testing::ValuesIn(std::vector<PopupCase>{
                             {"EntryOfTheDevicesLanguage",
                              "de",
                              "AT",
                              nlohmann::json::array({Urls("en", "en"), Urls("de", "de")}),
                              true,
                              "de-AT",
                              "de",
                              {}},
                             {"NoEntryForItUsesTheDefaults",
                              "de",
                              "AT",
                              nlohmann::json::array({Urls("en", "en")}),
                              true,
                              "de-AT",
                              "default",
                              {}},
                             {"UnusualCountryFallsBackToTheLanguage",
                              "pt",
                              "JP",
                              nlohmann::json::array({Urls("PT", "pt")}),
                              false,
                              "pt",
                              "pt",
                              {}},
                             {"EmptyCodesAndRepeatedLanguagesAreReportedAndTheFirstKept",
                              "de",
                              "DE",
                              nlohmann::json::array({Urls("", "none"), Urls("de", "first"),
                                                     Urls("DE", "second"), nlohmann::json("de")}),
                              true,
                              "de-DE",
                              "first",
                              {"'localizedUrls[0].isoLanguageCode' is empty",
                               "'localizedUrls[2]' repeats the language 'DE'",
                               "'localizedUrls[3]' is not an object"}},
                         }),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {
// Knows a single text and returns false for other keys without touching text, so one popup can
// show both a translated text and untranslated ones.
class FakeLocalization final : public Talvane::Localization::ILocalizationService {
public:
    bool IsInitialized() const override { return true; }
    void Initialize() override {}
    void Deinitialize() override {}
    bool TryGetString(std::string_view key, std::string& text) override {
        if (key != "Important Notice") return false;
        text = "Wichtiger Hinweis";
        return true;
    }
};
}  // namespace

TEST_F(PopupFixture, LocalisationServiceTranslatesTheTextsItKnows) {
    WritePopupNode(
        {{"popupContent", "pp.content"}},
        {{"servicesFacade",
          {{"servicesConfig", {{"localizationServiceType", "Tests.FakeLocalization"}}}}}});
    // The fake is registered under the name that the configuration picks, and both must be in
    // place before Core initialises.
    Core::ResetForTesting({Talvane::Initialization::MakeServiceInfo<
        FakeLocalization, Talvane::Localization::ILocalizationService>("Tests.FakeLocalization")});
    Core::Initialize();
    ASSERT_NE(Core::GetService<Talvane::Localization::ILocalizationService>(), nullptr);
    auto view = std::make_shared<PrivacyPolicyView>();
    auto shown = ShowFor(*view);
    auto texts = PrivacyPopup::CurrentTexts();
    ASSERT_TRUE(texts);
    EXPECT_EQ(texts->title, "Wichtiger Hinweis");
    EXPECT_EQ(texts->content, "pp.content") << "an unknown key keeps the configured text";
    EXPECT_EQ(texts->privacyButton, "Privacy Policy");
    PrivacyPopup::Press(PrivacyPopup::Control::AcceptButton);
    ASSERT_TRUE(RunUntil([&] { return shown.IsCompleted(); }));
}

// Two kinds of refusal are checked: the same view answers a second showing with an error result,
// while another view's showing faults. The first popup must live through both.
TEST_F(PopupFixture, SecondShowingsAreRefusedAndAPopupLostUnansweredFaultsItsShowing) {
    WritePopupNode(nlohmann::json::object());
    auto view = std::make_shared<PrivacyPolicyView>();
    auto first = ShowFor(*view);
    ASSERT_TRUE(PrivacyPopup::IsOpen());

    // The same view again: refused with its error, nothing shown twice.
    auto again = ShowFor(*view);
    ASSERT_TRUE(again.IsCompleted());
    EXPECT_EQ(again.Result().Error(), "Can't show multiple consent screens at once");

    // Another view while the popup is open: the popup refuses, and that failure leaves the
    // first view's popup and proxy alone.
    auto other = std::make_shared<PrivacyPolicyView>();
    auto refused = ShowFor(*other);
    ASSERT_TRUE(refused.IsFaulted());
    EXPECT_NE(refused.ErrorMessage().find("the privacy popup is open already"), std::string::npos)
        << refused.ErrorMessage();
    RunFrames(2);
    ASSERT_TRUE(PrivacyPopup::Press(PrivacyPopup::Control::AcceptButton));
    ASSERT_TRUE(RunUntil([&] { return first.IsCompleted(); }));
    EXPECT_TRUE(first.IsCompletedSuccessfully());

    // The proxy object destroyed before the popup answered: the showing faults, no hang.
    auto lost = ShowFor(*view);
    ASSERT_TRUE(PrivacyPopup::IsOpen());
    // The proxy carries the popup's answer back to the view. Once it is gone no answer can arrive,
    // so the showing has to end by itself.
    Engine::Object::Destroy(
        Talvane::Utility::NativeProxyUtility::Find(PrivacyPolicyView::ProxyObjectName)
            ->gameObject());
    ASSERT_TRUE(RunUntil([&] { return lost.IsCompleted(); }));
    EXPECT_EQ(lost.ErrorMessage(), "The privacy popup was closed without an answer.");
    // A late closing notice to the new proxy reaches nobody waiting.
    PrivacyPopup::Press(PrivacyPopup::Control::AcceptButton);
    RunFrames(2);
}

// A click on the accept button where the popup says it is, in whichever frame it comes: in the
// frame the popup opened (before any layout pass), in the next one, or later. The click answers
// once, resumes the game, and a second click on the same spot finds no popup to answer again.
TEST_F(PopupFixture, AClickOnAcceptInAnyFrameAfterTheOpeningIsTakenOnce) {
    WritePopupNode(nlohmann::json::object());
    // Move, press and release are queued together, so the next frame handles the whole click.
    auto click = [](Engine::Vector2 at) {
        Engine::Input::Push(Engine::PointerMove{at});
        Engine::Input::Push(Engine::PointerDown{0, at});
        Engine::Input::Push(Engine::PointerUp{0, at});
    };
    size_t answers = 0;
    for (int framesBefore : {0, 1, 4}) {
        SCOPED_TRACE("clicked after " + std::to_string(framesBefore) + " frames");
        // Set anew in each round, so that the 0 below comes from the popup and the 1 afterwards
        // from closing it.
        Engine::Time::SetTimeScale(1.0f);
        auto view = std::make_shared<PrivacyPolicyView>();
        auto shown = ShowFor(*view);
        RunFrames(framesBefore);
        ASSERT_TRUE(PrivacyPopup::IsOpen());
        // The node is empty, so pausing is the default.
        EXPECT_EQ(Engine::Time::timeScale(), 0.0f);
        // Taken while the popup is open and used again for the second click, after it has closed.
        auto at = PrivacyPopup::ScreenPosition(PrivacyPopup::Control::AcceptButton);
        ASSERT_TRUE(at);
        click(*at);
        RunFrames(1);
        EXPECT_FALSE(PrivacyPopup::IsOpen());
        ASSERT_TRUE(RunUntil([&] { return shown.IsCompleted(); }, 5));
        EXPECT_TRUE(shown.IsCompletedSuccessfully());
        EXPECT_EQ(Engine::Time::timeScale(), 1.0f);
        click(*at);
        RunFrames(2);
        auto closed = Events("privacy_popup_closed");
        // The events add up over the rounds: 1, 2, 3. A second click that was taken as an answer
        // would push the count past that.
        ASSERT_EQ(closed.size(), ++answers);
        EXPECT_EQ(closed.back()["answer"], "accepted");
    }
}

// A known pair of language and country gives the full culture, and an unknown one falls back step
// by step.
TEST(SystemLocaleProviderTest, CultureIsLanguageAndCountryWhenKnownElseTheLanguage) {
    using Talvane::Privacy::SystemLocaleProvider;
    struct Case {
        const char *language, *country, *culture, *iso;
    };
    // Case is normalised, so DE and at give de-AT. For de and JP the country is dropped, and en
    // without a country stays en. xx is no known language, which leaves an empty name and the code
    // iv, as .NET's invariant culture has it.
    for (const Case& c : std::vector<Case>{{"de", "AT", "de-AT", "de"},
                                           {"DE", "at", "de-AT", "de"},
                                           {"de", "JP", "de", "de"},
                                           {"en", "", "en", "en"},
                                           {"xx", "YY", "", "iv"}}) {
        SCOPED_TRACE(std::string(c.language) + "_" + c.country);
        auto culture = SystemLocaleProvider::CultureFor(c.language, c.country);
        EXPECT_EQ(culture.Name, c.culture);
        EXPECT_EQ(culture.TwoLetterISOLanguageName, c.iso);
    }
}
