/*
 * Stores the throw-or-log choice from the diagnostics settings and reports what is not thrown,
 * first to listeners and then to the console.
 */
#include "foundation/core/Exceptions.h"

#include "engine/core/Console.h"
#include "foundation/config/DiagnosticsConfig.h"

namespace Talvane {

void Exceptions::Initialize(const DiagnosticsConfig& diagnosticsConfig) {
    throwExceptions_.store(diagnosticsConfig.throwExceptions);
}

Engine::Event<const std::exception&>& Exceptions::WouldThrow() {
    // Built on first use, so it is ready even during static initialisation.
    static Engine::Event<const std::exception&> event;
    return event;
}

void Exceptions::Report(const std::exception& exception) {
    WouldThrow().Invoke(exception);
    Engine::Console::LogError(std::string("Exception has not been thrown! ") + exception.what());
}

}  // namespace Talvane
