#pragma once
// The pointer as framework code sees it: presses and releases relayed once per frame, and a
// block that framework overlays (popups) hold while the game must not react to the pointer.

#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Talvane::Input {

class IInputService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.Input.IInputService";
    // Screen position of the press or release.
    virtual Engine::Event<Engine::Vector3>& PointerDown() = 0;
    virtual Engine::Event<Engine::Vector3>& PointerUp() = 0;
    // Nested: every Block needs its Unblock.
    virtual void Block() = 0;
    virtual void Unblock() = 0;
    virtual bool IsBlocked() const = 0;
};

}  // namespace Talvane::Input
