#pragma once
// The consent view of this game: the platform's notice popup with the privacy policy and the
// terms of service, two buttons that open them and one to accept. There is no way to decline:
// closing the popup grants every kind the view was asked about.
//
// The popup's texts and addresses come from the "core.default_pp_screen" node; the addresses of
// the device's language (SystemLocaleProvider) replace the default ones when the node has them.
// The texts are localisation keys when a localisation service is registered. The popup answers
// through the engine message "NativePopupClosed" to the proxy object "core_default_pp_tos_view".
//
// Show completes with the error "Can't show multiple consent screens at once" when this
// instance's popup is on screen already, and faults when the popup cannot be shown or its proxy
// object goes away before the popup answered. Main thread.

#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "foundation/tasks/TaskCompletionSource.h"
#include "privacy/IConsentView.h"

namespace Talvane::Privacy {

class PrivacyPolicyView final : public IConsentView {
public:
    static constexpr const char* FullName = "Talvane.Privacy.PrivacyPolicyView";
    static constexpr const char* ProxyObjectName = "core_default_pp_tos_view";
    static constexpr const char* PopupClassName = "com.tessaro.privacy.PrivacyPopup";

    ConsentType SupportedConsentTypes() const override { return supportedConsentTypes_; }
    Tasks::Task<ConsentViewResult> Show(ConsentStatusList consentsStatuses) override;
    // The handler of the controller's PopupClosed.
    void OnPopupClosed();

    // The native calls; both throw std::runtime_error when the platform refuses them.
    static void ConfigureTosAndPrivacyPolicyPopup(bool pauseGame);
    static void ShowTosAndPrivacyPolicyPopup(const std::string& title,
                                             const std::string& description,
                                             const std::string& tosButton,
                                             const std::string& ppButton,
                                             const std::string& acknowledgeButton,
                                             const std::string& tosUrl, const std::string& ppUrl);

private:
    void Unsubscribe();
    void OnProxyDestroyed();

    const ConsentType supportedConsentTypes_ = ConsentType::PrivacyPolicy | ConsentType::Analytics |
                                               ConsentType::Profiling | ConsentType::Over16YearsOld;
    std::optional<Tasks::TaskCompletionSource<bool>> taskCompletionSource;
    Engine::ScopedConnection popupClosed_, proxyDestroyed_;
};

}  // namespace Talvane::Privacy
