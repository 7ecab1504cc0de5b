#pragma once
// The picture holder of a store tile.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "store/Skin.h"

namespace Engine {
class Image;
}

namespace Game {

class DisplaySkinObject final : public Engine::Behaviour {
public:
    Engine::Ref<Engine::Image> colorImage;

    Engine::Image* ColorImage() const { return colorImage.Get(); }
    // Every tile is told its skin's rarity; the tile's look does not depend on it.
    void SetRarity(Skin::Rarity) {}

    void Reflect(Engine::FieldVisitor& v) override;
};

}  // namespace Game
