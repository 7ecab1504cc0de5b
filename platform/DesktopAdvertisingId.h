#pragma once
// The advertising identifier on a desktop: a random identifier made once per installation
// and kept in the persistent data folder in the file "advertising-id". The desktop has no
// setting that limits ad tracking, so tracking is reported as enabled.

#include <string>

#include "engine/io/Application.h"
#include "platform/NativeValue.h"

namespace Platform {

class DesktopAdvertisingId {
public:
    static constexpr const char* kFileName = "advertising-id";

    // The identifier (a lower-case UUID); Failed when the file can neither be read nor
    // written. A file that does not hold an identifier is replaced, with a warning.
    static NativeResult Identifier();

    // The engine's query: answers on the main thread at the next drain of the main-thread
    // queue with (identifier, true, "") or ("", false, reason). Always true: the desktop can
    // answer.
    static bool Request(Engine::Application::AdvertisingIdCallback callback);

    // Forgets the identifier read before (tests that change the data folder).
    static void ForgetCached();
};

}  // namespace Platform
