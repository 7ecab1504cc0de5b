#include "store/StoreDisplayControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"

namespace Game {

void StoreDisplayControl::Activate() {
    gameObject()->SetActive(true);
}

void StoreDisplayControl::Deactivate() {
    gameObject()->SetActive(false);
}

BILLOW_COMPONENT(StoreDisplayControl);

}  // namespace Game
