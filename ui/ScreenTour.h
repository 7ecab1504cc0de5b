#pragma once
// A walk through every screen for review: the start screen, the store on each page and tab,
// a free and a special present, the special level's offer, the rating question, the level
// under way, the fail and the win screen, each saved as a PNG of the window once it has
// arrived and settled. Run by `billow --screen-tour DIR`; the run quits when the last one is
// written. Each shot is an event-log record ("screen_tour_shot").

#include <string>

#include "engine/core/Routine.h"

namespace Game {

class ScreenTour {
public:
    // The shots, in the order they are taken (file names without ".png").
    static const char* const kShots[];
    static const int kShotCount;

    // Starts the walk; it waits for the game's first start screen.
    static void Start(std::string folder);

private:
    static Engine::Routine Run(std::string folder);
};

}  // namespace Game
