#pragma once
// The recipes of the interface's icons: each one drawn into a square cell of the atlas. All
// are white (tinted where they are used) except the coin, which appears inline in texts.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "tools/ui-art/Raster.h"

namespace UiArt {

class IconBook {
public:
    static constexpr int kCell = 128;

    struct Icon {
        std::string name;
        Engine::Vector4 border;  // nine-slice margins (left, bottom, right, top), or zero
        std::function<void(Raster&)> draw;
    };

    // In atlas order: the coin first (inline sprite 0).
    static std::vector<Icon> All();
};

}  // namespace UiArt
