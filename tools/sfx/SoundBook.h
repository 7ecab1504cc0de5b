#pragma once
// Every sound the game plays, as a recipe of tones: what the synthesiser makes and writes to
// content/sounds/. Same recipes, same files.

#include <functional>
#include <string>
#include <vector>

#include "tools/sfx/Buffer.h"

namespace Sfx {

struct Recipe {
    std::string name;         // file name without extension: the name the game plays it by
    std::string description;  // what the player hears, for the README
    double seconds = 0.0;
    double levelDb = -15.0;  // loudest 100 ms RMS after levelling
    bool loop = false;       // made to repeat without a seam
    bool music = false;      // written as OGG, streamed
    std::function<void(Buffer&)> make;
};

class SoundBook {
public:
    static constexpr int kRate = 22050;
    static const std::vector<Recipe>& Recipes();
    // Renders a recipe: tones, DC removal, level, safe ends (or a closed loop).
    static Buffer Render(const Recipe& recipe);
};

}  // namespace Sfx
