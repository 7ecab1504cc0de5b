#pragma once
// The three advert network simulators and what they share: the settings, the SDK callback
// thread, the frame tick and the overlay that draws their adverts.
//
// Each frame (an engine system, after the routines) the simulators advance their timers and
// the adverts on screen by real seconds. With "callbacks": "worker" the tick then waits until
// the SDK thread has delivered what the tick sent, so a run with a seed is the same run every
// time; with "free" the callbacks arrive whenever that thread gets to them.

#include <string_view>

#include "platform/ads/AdSimulatorSettings.h"

namespace Platform::Ads {

class SimulatedNetwork;
class SdkCallbackThread;

class AdSimulators {
public:
    // Replaces the settings and makes the networks again (what they had loaded is gone).
    static void Configure(AdSimulatorSettings settings);
    static const AdSimulatorSettings& Settings();
    // "MoPub", "IronSource" or "Huawei".
    static SimulatedNetwork& Network(std::string_view name);
    static SdkCallbackThread& CallbackThread();
    // Goes up each time the networks are made again; SDK front ends attach to each set once.
    static uint64_t Generation();

    // Main thread, once per frame.
    static void Tick();
    // Blocks until the callbacks sent so far have been delivered.
    static void FlushCallbacks();
    // The application went to background or came back.
    static void SetPaused(bool paused);
    // Fresh networks with the current settings (an engine reset does this too).
    static void Reset();
};

}  // namespace Platform::Ads
