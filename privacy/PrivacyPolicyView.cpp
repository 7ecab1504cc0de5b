/*
 * Shows the notice popup through static calls on a native class and turns its closing into an
 * answer. Show is a coroutine: it creates the task source, connects to the controller on the proxy
 * object, fills the popup from the config node and the device language, then suspends.
 * OnPopupClosed or OnProxyDestroyed completes the source with a result or an exception, which
 * resumes it. The source also marks that a showing is in progress.
 */
#include "privacy/PrivacyPolicyView.h"

#include <stdexcept>

#include "foundation/core/Core.h"
#include "foundation/logger/Log.h"
#include "foundation/utility/NativeProxyUtility.h"
#include "platform/NativeClass.h"
#include "privacy/ILocalizationService.h"
#include "privacy/PrivacyPolicyViewConfigNode.h"
#include "privacy/PrivacyPolicyViewController.h"
#include "privacy/SystemLocaleProvider.h"

namespace Talvane::Privacy {
namespace {
static const ConsentViewRegistrar<PrivacyPolicyView> registrar{PrivacyPolicyView::FullName};

// Turns a refused native call into an exception naming the call, so Show's catch block can clean
// up in one place.
void Check(const Platform::NativeResult& result, const char* call) {
    if (!result)
        throw std::runtime_error(std::string("The privacy popup refused ") + call + ": " +
                                 result.message);
}
}  // namespace

void PrivacyPolicyView::ConfigureTosAndPrivacyPolicyPopup(bool pauseGame) {
    Check(Platform::NativeClass(PopupClassName)
              .CallStatic("ConfigureTosAndPrivacyPolicyPopup", pauseGame),
          "ConfigureTosAndPrivacyPolicyPopup");
}

// Seven strings go by position, terms of service before privacy policy for both labels and
// addresses; swapping two still compiles.
void PrivacyPolicyView::ShowTosAndPrivacyPolicyPopup(
    const std::string& title, const std::string& description, const std::string& tosButton,
    const std::string& ppButton, const std::string& acknowledgeButton, const std::string& tosUrl,
    const std::string& ppUrl) {
    Check(Platform::NativeClass(PopupClassName)
              .CallStatic("ShowTosAndPrivacyPolicyPopup", title, description, tosButton, ppButton,
                          acknowledgeButton, tosUrl, ppUrl),
          "ShowTosAndPrivacyPolicyPopup");
}

Tasks::Task<ConsentViewResult> PrivacyPolicyView::Show(ConsentStatusList consentsStatuses) {
    if (taskCompletionSource)
        co_return ConsentViewResult("Can't show multiple consent screens at once");
    // Set before the first suspension, so a second Show on this instance meets the check above.
    taskCompletionSource.emplace();
    // Another view's popup may hold the proxy: a failure here must leave it to that view.
    bool proxyWasThere = Utility::NativeProxyUtility::Find(ProxyObjectName) != nullptr;
    auto* controller =
        Utility::NativeProxyUtility::GetOrAddNativeProxy<PrivacyPolicyViewController>(
            ProxyObjectName);
    // Both connections are made before the popup is shown, so its closing notice can't arrive
    // unheard.
    popupClosed_ = controller->PopupClosed.Add([this] { OnPopupClosed(); });
    proxyDestroyed_ = controller->Destroyed.Add([this] { OnProxyDestroyed(); });

    try {
        auto node = ::Core::Config().GetDeserializedPropertyTree<PrivacyPolicyViewConfigNode>(
            PrivacyPolicyViewConfigNode::ConfigKey);
        std::string tosUrl = node->termsOfServiceUrl, ppUrl = node->privacyPolicyUrl;
        if (!node->localizedUrls.empty()) {
            if (const auto* urls = node->FindLocalizedUrls(
                    SystemLocaleProvider::Culture().TwoLetterISOLanguageName)) {
                // Both addresses come from the same entry, so a language entry replaces the pair
                // and never just one.
                tosUrl = urls->termsOfServiceUrl;
                ppUrl = urls->privacyPolicyUrl;
            }
        }
        ConfigureTosAndPrivacyPolicyPopup(node->pauseGameWhenDisplayingPopup);
        auto* localization = ::Core::GetService<Localization::ILocalizationService>();
        // Falls back to the key itself: without a service, or for an unknown key, "Important
        // Notice" is shown as it stands.
        auto text = [localization](const std::string& key) {
            std::string localized;
            if (localization && localization->TryGetString(key, localized)) return localized;
            return key;
        };
        ShowTosAndPrivacyPolicyPopup(text(node->popupTitle), text(node->popupContent),
                                     text(node->termsOfServiceButtonLabel),
                                     text(node->privacyPolicyButtonLabel),
                                     text(node->acknowledgeButtonLabel), tosUrl, ppUrl);
    } catch (...) {
        // Nothing is on screen: leave no proxy behind, and let the request fail.
        Unsubscribe();
        if (!proxyWasThere) Utility::NativeProxyUtility::RemoveNativeProxy(ProxyObjectName);
        // Lets this instance be shown again after the failure.
        taskCompletionSource.reset();
        throw;
    }

    // An exception set by OnProxyDestroyed is rethrown here, so nothing below runs and no kind is
    // granted.
    co_await taskCompletionSource->GetTask();
    taskCompletionSource.reset();
    ConsentStatusList granted;
    // The earlier status is ignored; an empty request gives an empty list.
    for (const auto& [kind, status] : consentsStatuses)
        granted.emplace_back(kind, ConsentStatus::Granted);
    co_return ConsentViewResult(std::move(granted));
}

void PrivacyPolicyView::Unsubscribe() {
    popupClosed_.Disconnect();
    proxyDestroyed_.Disconnect();
}

void PrivacyPolicyView::OnPopupClosed() {
    Unsubscribe();
    // Done after Unsubscribe, so the proxy's own Destroyed event can't be taken for a popup lost
    // without an answer.
    Utility::NativeProxyUtility::RemoveNativeProxy(ProxyObjectName);
    if (taskCompletionSource) taskCompletionSource->TrySetResult(true);
}

void PrivacyPolicyView::OnProxyDestroyed() {
    Unsubscribe();
    if (taskCompletionSource)
        taskCompletionSource->TrySetException(
            std::runtime_error("The privacy popup was closed without an answer."));
}

}  // namespace Talvane::Privacy
