// libFuzzer harness for the desktop web view's host page reader (libxml2's HTML parser under
// it) and its colour reader.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/HostPageReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto page = Platform::HostPageReader::Read(input, &error);
    if (page) {
        for (const auto* text : {&page->title, &page->heading, &page->text, &page->callToAction})
            if (text->size() > Platform::HostPageReader::MaxTextLength) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    if (auto c = Platform::HostPageReader::ParseColor(input.substr(0, 8)))
        if (c->r < 0 || c->r > 1 || c->g < 0 || c->g > 1 || c->b < 0 || c->b > 1) __builtin_trap();
    return 0;
}
