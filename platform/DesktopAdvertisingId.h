#pragma once
// The advertising identifier on a desktop: a random identifier made once per installation
// and kept in the persistent data folder in the file "advertising-id". The user limits ad
// tracking by creating the file "limit-ad-tracking" in the same folder (its content does not
// matter); the query reports tracking as enabled while that file is absent.

#include <string>

#include "engine/io/Application.h"
#include "platform/NativeValue.h"

namespace Platform {

class DesktopAdvertisingId {
public:
    static constexpr const char* kFileName = "advertising-id";
    static constexpr const char* kLimitTrackingFileName = "limit-ad-tracking";

    // The identifier (a lower-case UUID); Failed when the file can neither be read nor
    // written. A file that does not hold an identifier is replaced, with a warning.
    static NativeResult Identifier();

    // Whether the user limits ad tracking (read at every call, so a change counts at once).
    static bool IsTrackingLimited();
    // Creates or removes the file that limits it; false when that failed.
    static bool SetTrackingLimited(bool limited);

    // The engine's query: answers on the main thread at the next drain of the main-thread
    // queue with (identifier, tracking enabled, "") or ("", false, reason). Always true: the
    // desktop can answer.
    static bool Request(Engine::Application::AdvertisingIdCallback callback);

    // Forgets the identifier read before (tests that change the data folder).
    static void ForgetCached();
};

}  // namespace Platform
