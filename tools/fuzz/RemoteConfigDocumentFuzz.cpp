// libFuzzer harness for the remote configuration: the document as the server sends it and the
// copy of it kept in the data folder (JSON through nlohmann-json). Every input is read both
// ways. A refusal says why; a copy that reads writes back into one that reads to the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RemoteConfigDocument.h"

using Platform::RemoteConfigDocument;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string why;
    auto values = RemoteConfigDocument::Parse(text, &why);
    if (!values && why.empty()) __builtin_trap();

    why.clear();
    auto copy = RemoteConfigDocument::ParseStored(text, &why);
    if (!copy) {
        if (why.empty()) __builtin_trap();
        return 0;
    }
    if (copy->fetchedAt < 0) __builtin_trap();
    auto again = RemoteConfigDocument::ParseStored(RemoteConfigDocument::WriteStored(*copy), &why);
    if (!again || again->values != copy->values || again->fetchedAt != copy->fetchedAt ||
        again->etag != copy->etag || again->url != copy->url)
        __builtin_trap();
    return 0;
}
