/*
 * Translates between the output class name kept in the settings and the registered class; the
 * class is looked up anew on each read.
 */
#include "foundation/loggerconfig/BuildFilterSettings.h"

#include "foundation/reflection/ClassRegistry.h"

namespace Talvane::FilteredLoggerConfigurator {

const Engine::TypeInfo* BuildFilterSettings::OutputProviderType() const {
    return Reflection::FindType(outputType);
}

// A null type is stored as an empty name.
void BuildFilterSettings::SetOutputProviderType(const Engine::TypeInfo* type) {
    outputType = type ? type->name : std::string();
}

}  // namespace Talvane::FilteredLoggerConfigurator
