#pragma once
// Runs the game: sets up folders, the event log and the clock, opens the start-up scene and
// drives frames until asked to stop.

#include "app/Options.h"

namespace App {

// Returns the process exit code. Content errors end the run with a message and code 2.
int Run(const Options& options);

}  // namespace App
