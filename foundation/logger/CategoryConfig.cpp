/*
 * Turns three on/off switches into one severity mask, the array form unpacking into the
 * three-argument form. Info and error on with warning off gives Info | Error; all three off gives
 * None.
 */
#include "foundation/logger/CategoryConfig.h"

namespace Talvane::FilteredLogger::Config {

Severity CategoryConfig::EvaluateSeverityFilter(bool logInfo, bool logWarning, bool logError) {
    Severity mask = Severity::None;
    if (logInfo) mask = mask | Severity::Info;
    if (logWarning) mask = mask | Severity::Warning;
    if (logError) mask = mask | Severity::Error;
    return mask;
}

Severity CategoryConfig::EvaluateSeverityFilter(const std::array<bool, 3>& severityStates) {
    return EvaluateSeverityFilter(severityStates[0], severityStates[1], severityStates[2]);
}

}  // namespace Talvane::FilteredLogger::Config
