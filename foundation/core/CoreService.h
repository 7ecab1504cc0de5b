#pragma once
// Base of a service that is ready when its initialisation returns. Subclasses implement
// InitializeService and DeinitializeService; the registry calls Initialize and Deinitialize.

#include "foundation/core/ICoreServiceBase.h"

namespace Talvane {

class CoreService : public virtual ICoreServiceBase {
public:
    bool IsInitialized() const override { return isInitialized_; }
    // Warns instead when already initialized.
    void Initialize() final;
    // Warns instead when not initialized.
    void Deinitialize() final;

protected:
    virtual void InitializeService() = 0;
    virtual void DeinitializeService() = 0;

private:
    bool isInitialized_ = false;
};

}  // namespace Talvane
