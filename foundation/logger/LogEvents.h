#pragma once
// Logging for engine events wired in content files (a button or an animation event that should
// leave a line): one-argument forwards to the facade.

#include <string>

namespace Talvane::FilteredLogger {

class LogEvents {
public:
    static void Info(const std::string& message);
    static void Warning(const std::string& message);
    static void Error(const std::string& message);
};

}  // namespace Talvane::FilteredLogger
