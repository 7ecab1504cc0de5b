/*
 * Logs each problem gathered while reading a config node as its own error.
 */
#include "foundation/logger/Log.h"
#include "privacy/ConfigFieldReader.h"

namespace Talvane::Privacy {

void LogConfigProblems(const std::vector<std::string>& problems) {
    for (const auto& problem : problems) Log::Error(problem);
}

}  // namespace Talvane::Privacy
