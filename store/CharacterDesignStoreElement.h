#pragma once
// A store tile of a character design: its picture untinted; selected while the design is worn.

#include "store/SelectableStoreElement.h"

namespace Game {

class CharacterDesignStoreElement final : public SelectableStoreElement {
public:
    void OnUnlocked() override {}
    void Initialize(std::shared_ptr<Skin> skin, PurchaseType type, bool isStore) override;
    void OnConfirmedSelection() override;
};

}  // namespace Game
