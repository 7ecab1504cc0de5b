#pragma once
// The embedded square unit: adverts need only their video; the square plays it itself.

#include "crosspromo/AdUnitControllerBase.h"

namespace Talvane::CrossPromo {

class EmbeddedSquareController final : public AdUnitControllerBase {
public:
    using AdUnitControllerBase::AdUnitControllerBase;
    AdUnit SupportedAdUnit() const override { return AdUnit::EmbeddedSquare; }
    std::shared_ptr<IAd> GetAdForPlacement(const std::string& placement) override;
};

}  // namespace Talvane::CrossPromo
