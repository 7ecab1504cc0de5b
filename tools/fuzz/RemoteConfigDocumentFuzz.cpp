// libFuzzer harness for the remote configuration document (JSON through nlohmann-json).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RemoteConfigDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    auto values = Platform::RemoteConfigDocument::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), &why);
    if (!values && why.empty()) __builtin_trap();
    return 0;
}
