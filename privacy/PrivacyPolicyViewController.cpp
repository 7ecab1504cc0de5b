/*
 * Passes the native popup's closing message on to the subscribers of PopupClosed. Awake registers
 * the message handler, so the message is handled only after it.
 */
#include "privacy/PrivacyPolicyViewController.h"

#include "engine/core/TypeRegistry.h"

namespace Talvane::Privacy {

BILLOW_COMPONENT_NAMED(PrivacyPolicyViewController, "Talvane.Privacy.PrivacyPolicyViewController");

void PrivacyPolicyViewController::Awake() {
    RegisterMessage("NativePopupClosed", [this](const std::string& a) { NativePopupClosed(a); });
}

void PrivacyPolicyViewController::NativePopupClosed(const std::string&) {
    PopupClosed.Invoke();
}

}  // namespace Talvane::Privacy
