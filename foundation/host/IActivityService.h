#pragma once
// Whether the application is in the foreground: active while it has focus and is not paused.

#include "engine/core/Event.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Talvane {

class IActivityService : public virtual ICoreServiceBase {
public:
    static constexpr const char* FullName = "Talvane.IActivityService";
    virtual bool IsActive() const = 0;
    // Raised with the new state when it changes.
    virtual Engine::Event<bool>& ActivityChanged() = 0;
};

}  // namespace Talvane
