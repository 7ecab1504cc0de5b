#pragma once
// "com.tessaro.privacy.PrivacyPopup" on a desktop: the notice with the privacy policy and the
// terms of service, drawn as a modal over the game window with the engine's widgets. Its two
// static calls are the ones the game makes through the bridge:
//
//     "ConfigureTosAndPrivacyPolicyPopup" (pause flag)
//     "ShowTosAndPrivacyPolicyPopup" (title, content, terms label, privacy label, accept label,
//                                     terms address, privacy address)
//
// The privacy and terms buttons open their addresses through Engine::Application::OpenURL (the
// desktop's URL opener; nothing is opened headless). The accept button closes the popup and
// tells the game through the engine message "NativePopupClosed" to the object
// "core_default_pp_tos_view", delivered at the next drain of the main-thread queue. There is no
// way to decline. While the popup is open the game's time scale is 0 when the popup was
// configured to pause it; closing restores the time scale it had.
//
// A second Show while the popup is open is refused (the call fails). A headless run has nobody to
// click: with SetAcceptAutomatically(true) (--accept-privacy) the popup accepts itself in the
// frame after it opened, through the same button; without it the popup waits, and says so once.
// Main thread.

#include <optional>
#include <string>

#include "engine/core/Math.h"

namespace Platform {

class PrivacyPopup {
public:
    static constexpr const char* kClassName = "com.tessaro.privacy.PrivacyPopup";
    static constexpr const char* kReceiverObject = "core_default_pp_tos_view";
    static constexpr const char* kClosedMessage = "NativePopupClosed";

    struct Texts {
        std::string title, content;
        std::string termsButton, privacyButton, acknowledgeButton;
        std::string termsUrl, privacyUrl;
    };
    enum class Control { PrivacyButton, TermsButton, AcceptButton };

    // Whether the next popups pause the game while open.
    static void Configure(bool pauseGame);
    // Opens the popup; false (with a warning) when one is open already.
    static bool Show(const Texts& texts);
    static bool IsOpen();
    // Presses a control of the open popup as a click would; false when none is open.
    static bool Press(Control control);
    // What the open popup shows; none when it is closed.
    static std::optional<Texts> CurrentTexts();
    // The centre of a control of the open popup, in screen pixels from the bottom left, where it
    // is drawn (laid out now: right also in the frame the popup opens).
    static std::optional<Engine::Vector2> ScreenPosition(Control control);

    // Headless runs: accept every popup as soon as it is open (--accept-privacy).
    static void SetAcceptAutomatically(bool accept);
    static bool acceptAutomatically();
};

}  // namespace Platform
