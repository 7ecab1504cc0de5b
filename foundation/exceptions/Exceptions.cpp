/*
 * Handles the exceptions that the policy keeps from being thrown.
 */
#include "foundation/exceptions/Exceptions.h"

#include <string>

#include "engine/core/Console.h"

namespace Talvane {

Engine::Event<const std::exception&>& Exceptions::WouldThrow() {
    static Engine::Event<const std::exception&> event;
    return event;
}

void Exceptions::Report(const std::exception& exception) {
    // Listeners run before the console line, and they get a reference to the caller's exception
    // object.
    WouldThrow().Invoke(exception);
    Engine::Console::LogError(std::string("Exception has not been thrown! ") + exception.what());
}

}  // namespace Talvane
