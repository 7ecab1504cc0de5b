// libFuzzer harness for the analytics uploader's queue file as a crash or a user may leave it:
// every event it keeps is whole, and writing the kept events and reading them again keeps them
// all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/AnalyticsUploader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto contents = Platform::AnalyticsUploader::ParseQueue(text);
    std::string rewritten;
    for (const auto& e : contents.events) {
        if (!e.is_object() || !e["id"].is_string() || !e["name"].is_string()) __builtin_trap();
        rewritten += e.dump() + "\n";
    }
    auto again = Platform::AnalyticsUploader::ParseQueue(rewritten);
    if (again.events != contents.events || !again.problems.empty() || again.needsRewrite)
        __builtin_trap();
    return 0;
}
