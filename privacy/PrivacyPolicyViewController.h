#pragma once
// The component on the privacy popup's proxy object: the native popup's closing notice
// ("NativePopupClosed", an engine message to the object) becomes PopupClosed. Destroyed also
// fires when the object goes away, so a view waiting on the popup learns it will hear nothing.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace Talvane::Privacy {

class PrivacyPolicyViewController final : public Engine::Behaviour {
public:
    Engine::Event<> PopupClosed;
    Engine::Event<> Destroyed;

    void Awake() override;
    void OnDestroy() override { Destroyed.Invoke(); }
    // The native popup closed; the argument is not used.
    void NativePopupClosed(const std::string& argument);
};

}  // namespace Talvane::Privacy
