#pragma once
// A configured consent view: its resolved type and every kind configured for it.

#include "engine/core/TypeRegistry.h"
#include "privacy/ConsentType.h"

namespace Talvane::Privacy {

struct ConsentViewInfo {
    const Engine::TypeInfo* consentViewType = nullptr;
    ConsentType consentType = ConsentType::None;
};

}  // namespace Talvane::Privacy
