#pragma once
// Messages to objects by name, as native callbacks deliver them: (object, method, text).

#include <string>
#include <string_view>

namespace Engine {

class Messages {
public:
    // Thread-safe: queued to the main thread and delivered in the next drain.
    static void Send(std::string_view objectName, std::string_view method, std::string argument);
    // Main thread: delivers at once to the first active object of that name whose behaviours
    // registered `method` (several objects may share a name; one that does not listen must
    // not swallow the call). False (with a logged warning) when nobody takes it.
    static bool Deliver(std::string_view objectName, std::string_view method,
                        const std::string& argument);
};

}  // namespace Engine
