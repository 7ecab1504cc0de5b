/*
 * Points the default configuration at the engine console output by looking up that class in the
 * type registry.
 */
#include "foundation/logger/DefaultOutputConfig.h"

#include "foundation/logger/EngineConsoleOutput.h"

namespace Talvane::FilteredLogger::Config {

DefaultOutputConfig::DefaultOutputConfig()
    : outputProviderType(Engine::TypeRegistry::Find(typeid(Output::EngineConsoleOutput))) {}

}  // namespace Talvane::FilteredLogger::Config
