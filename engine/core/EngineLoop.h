#pragma once
// The main loop. One frame, in this order (the only place the order is decided):
//
//   1. input              systems' OnInput
//   2. fixed steps        for each 0.02 s of scaled time due: FixedUpdate, systems' OnFixedStep
//                         (physics and its contact callbacks)
//   3. start and update   Start for behaviours new since last frame, then Update
//   4. routines           routines waiting for the next frame, seconds or a condition;
//                         then systems' OnUpdate (animators, particles)
//   5. main-thread queue  work posted from other threads, messages to named objects
//   6. scene operations   queued loads, activations and unloads
//   7. late update        LateUpdate
//   8. render             systems' OnRender
//   9. end of frame       routines waiting for the end of the frame
//  10. destruction        objects destroyed this frame go away; systems' OnEndFrame

#include <memory>
#include <vector>

#include "engine/core/Clock.h"
#include "engine/core/EngineSystem.h"

namespace Engine {

class EngineLoop {
public:
    // The loop uses `clock` for time; it must outlive the loop's use.
    static void SetClock(IClock* clock);
    static IClock* clock();
    // With a manual clock and `fixedFrameTime` > 0, each frame advances the clock by that much
    // (headless runs at --speed max); otherwise frames take the time the clock says.
    static void SetFixedFrameTime(double seconds);

    static void AddSystem(EngineSystem* system);
    static void RemoveSystem(EngineSystem* system);

    // Runs one frame; sleeps to hold the target frame rate on a real clock.
    static void RunFrame();
    // Whether something asked the application to stop (window closed, Application::Quit).
    static bool quitRequested();
    static void RequestQuit();

    // Pause and focus events go to every active behaviour; focus also to the systems.
    static void SendApplicationPause(bool paused);
    static void SendApplicationFocus(bool focused);
    static void SendApplicationQuit();

    // Destroys every scene and object, empties the queues and routines, resets time.
    // Systems stay registered (their OnReset runs). Tests call this between cases.
    static void Reset();
};

}  // namespace Engine
