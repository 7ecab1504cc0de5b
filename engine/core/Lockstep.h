#pragma once
// Work that other threads do for the main thread (web transfers, bundle loads, deliveries)
// finishes whenever the machine gets to it, so a run on a simulated clock (--speed max) would
// see its results in a different frame each time. In lockstep they come at a fixed point
// instead: every piece of work begun on the main thread hands its result to the main-thread
// queue at the first drain after it began, in the order the pieces began; that drain waits for
// the work when need be. The same seed, options and input then give the same run, frame for
// frame. Off (the default), results are posted as soon as they are ready.
//
//     uint64_t ticket = Lockstep::Begin();                 // main thread, as the work starts
//     ...                                                  // the worker does it
//     Lockstep::Finish(ticket, [=] { Deliver(result); });  // the worker, once done
//
// Work that will never report (cancelled before its worker got to it) gives its ticket back
// with Drop, or the next drain would wait for it.

#include <cstdint>
#include <functional>

namespace Engine {

class Lockstep {
public:
    // Set before the first frame (the application does it for --speed max).
    static void SetEnabled(bool on);
    static bool enabled();

    // Main thread. A ticket for work that will report through Finish; 0 when off.
    static uint64_t Begin();
    // Any thread, once per ticket: the work's report, run on the main thread. A ticket of 0,
    // or one that was dropped, is posted at once.
    static void Finish(uint64_t ticket, std::function<void()> report);
    // Main thread: the work of `ticket` will not report (its report, if one came, is dropped).
    static void Drop(uint64_t ticket);

    // Main thread, at the start of every drain of the main-thread queue: waits until all work
    // begun so far has reported, then posts the reports in the order the work began. Work
    // that has not reported after `limitSeconds` of real time is left to a later drain (with a
    // warning: the run no longer repeats).
    static void Settle(double limitSeconds = 300.0);
    // Tickets begun and not yet reported or dropped.
    static size_t Open();
};

}  // namespace Engine
