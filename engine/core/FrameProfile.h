#pragma once
// Where the frames' time goes, by part of the game. The loop counts each of its phases and
// each system's share of them in a part; a system may count an inner piece of its own work in
// another part (the render phase counts the interface it emits as UI). Time always counts in
// one part, the innermost open one: what an inner scope takes is not counted in the scope
// around it. The run reports the totals when it quits.
//
// Always on, so it must cost next to nothing: the clock is read only when the part changes
// (entering a scope of the part already counting reads nothing), and on x86-64 it is the
// processor's time-stamp counter, a few nanoseconds a read, turned into seconds against the
// steady clock when the totals are read. It measures only: nothing here is game time.
// Main thread only, like the loop.

#include <cstdint>

namespace Engine {

enum class FramePart : uint8_t {
    Input,      // polling devices, the input sources (the autoplay bot among them)
    Game,       // behaviours' updates, routines, destruction
    Physics,    // fixed steps of the physics world and its contact callbacks
    Animation,  // animators and particles
    UI,         // the interface's layout, pointer events and emitted triangles
    Services,   // the main-thread queue (web answers, services' callbacks), service systems
    Audio,
    Render,  // the 3D frame: cameras, culling, draw lists, the renderer
    Scenes,  // scene loads, activations and unloads
    Other,   // the loop itself, and systems that name no part
    Count,
    None = Count  // outside every scope: not counted
};

class FrameProfile {
public:
    static const char* Name(FramePart part);
    // Seconds counted in `part` since the start or the last Reset.
    static double Seconds(FramePart part);
    static void Reset();
    // Off, nothing is counted and no clock is read (to measure what counting costs).
    static void SetEnabled(bool enabled);
    static bool enabled();

    // Counts the time from now on in `part`; returns the part that was counting.
    static FramePart Enter(FramePart part);
    // How often the counting part changed (each a read of the clock) since the start or the
    // last Reset: with the cost of one change, what the profile costs a frame.
    static uint64_t Switches();

    // Counts in `part` while it lives, then in the part that was counting before.
    class Scope {
    public:
        explicit Scope(FramePart part) : outer_(Enter(part)) {}
        ~Scope() { Enter(outer_); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        FramePart outer_;
    };
};

}  // namespace Engine
