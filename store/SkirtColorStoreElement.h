#pragma once
// A store tile of a skirt colour: its picture tinted with the skirt's colour; selected while
// that skirt is drawn (a design's fixed skirt included).

#include "store/SelectableStoreElement.h"

namespace Game {

class SkirtColorStoreElement final : public SelectableStoreElement {
public:
    void OnUnlocked() override {}
    void Initialize(std::shared_ptr<Skin> skin, PurchaseType type, bool isStore) override;
    void OnConfirmedSelection() override;
};

}  // namespace Game
