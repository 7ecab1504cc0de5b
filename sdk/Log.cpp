/*
 * Writes the service layer's messages to the engine console and fills numbered placeholders in one
 * left-to-right pass over the format.
 */
#include "sdk/Log.h"

#include "engine/core/Console.h"

namespace Tessaro::HyperCasual::Utils {

// Every level goes out as an ordinary message: these lines are a trace, not alarms.
void Log::Info(std::string_view message) {
    Engine::Console::Log(message);
}
void Log::Warning(std::string_view message) {
    Engine::Console::Log(message);
}
void Log::Error(std::string_view message) {
    Engine::Console::Log(message);
}

std::string Log::Format(std::string_view format, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '{') {
            size_t end = format.find('}', i + 1);
            // The braces must enclose one to nine characters, so the largest index is 999999999
            // and the sum below can't overflow.
            if (end != std::string_view::npos && end > i + 1 && end - i <= 10) {
                size_t index = 0;
                bool digits = true;
                for (size_t k = i + 1; k < end; ++k) {
                    if (format[k] < '0' || format[k] > '9') {
                        digits = false;
                        break;
                    }
                    index = index * 10 + static_cast<size_t>(format[k] - '0');
                }
                if (digits && index < args.size()) {
                    // The argument is copied without being scanned again, so a "{0}" inside it
                    // stays as text.
                    out += args[index];
                    i = end;
                    continue;
                }
            }
        }
        // An unmatched placeholder goes out character by character: "{2}" with two arguments stays
        // "{2}".
        out += format[i];
    }
    return out;
}

}  // namespace Tessaro::HyperCasual::Utils
