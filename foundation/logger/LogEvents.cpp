/*
 * Each call is handed straight to the Log facade function of the same severity, with no priority,
 * context or state added.
 */
#include "foundation/logger/LogEvents.h"

#include "foundation/logger/Log.h"

namespace Talvane::FilteredLogger {

void LogEvents::Info(const std::string& message) {
    Talvane::Log::Info(message);
}
void LogEvents::Warning(const std::string& message) {
    Talvane::Log::Warning(message);
}
void LogEvents::Error(const std::string& message) {
    Talvane::Log::Error(message);
}

}  // namespace Talvane::FilteredLogger
