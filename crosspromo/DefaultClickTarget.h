#pragma once
// The last resort: opens the advert's click address in the browser (http and https only).

#include "crosspromo/IClickTarget.h"

namespace Talvane::CrossPromo {

class DefaultClickTarget final : public IClickTarget {
public:
    static constexpr const char* FullName = "Talvane.CrossPromo.DefaultClickTarget";
    int32_t Priority() const override { return -1000; }
    void Initialize() override {}
    void Deinitialize() override {}
    Tasks::Task<bool> ExecuteClick(AdUnit adUnit, DisplayedAdInfo adInfo) override;
};

}  // namespace Talvane::CrossPromo
