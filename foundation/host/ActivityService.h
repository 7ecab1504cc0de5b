/*
 * Derives the active state on demand from two flags, so there is no stored result that could fall
 * out of step with them.
 */
#pragma once
// Follows the engine-loop host's pause and focus events.

#include "foundation/core/CoreService.h"
#include "foundation/host/IActivityService.h"

namespace Talvane {

class ActivityService : public CoreService, public IActivityService {
public:
    static constexpr const char* FullName = "Talvane.ActivityService";

    bool IsActive() const override { return focused_ && !paused_; }
    Engine::Event<bool>& ActivityChanged() override { return changed_; }

protected:
    void InitializeService() override;
    void DeinitializeService() override;

private:
    void Set(bool& flag, bool value);

    // Until the first event arrives the application counts as focused and running, so IsActive
    // starts out true.
    bool focused_ = true;
    bool paused_ = false;
    Engine::Event<bool> changed_;
    Engine::ScopedConnection pause_, focus_;
};

}  // namespace Talvane
