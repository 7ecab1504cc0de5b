// libFuzzer harness for the cross-promotion waterfall reader: any bytes, as a server may send.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "crosspromo/WaterfallParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    auto result = Talvane::CrossPromo::WaterfallParser::Parse(input);
    // A document is either read (entries and skips account for every item) or refused whole.
    if (!result.error.empty() && (!result.entries.empty() || !result.skipped.empty()))
        __builtin_trap();
    for (const auto& entry : result.entries)
        if (entry.targetPlacement.empty()) __builtin_trap();
    return 0;
}
