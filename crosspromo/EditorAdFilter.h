#pragma once
// The filter used inside an editor: every advert may be shown. (This program has no editor;
// kept for configurations that name it.)

#include "crosspromo/IAdFilter.h"

namespace Talvane::CrossPromo {

class EditorAdFilter final : public IAdFilter {
public:
    void Initialize() override {}
    void Deinitialize() override {}
    bool CanShowAd(const AdFilterArgs&) override { return true; }
};

}  // namespace Talvane::CrossPromo
