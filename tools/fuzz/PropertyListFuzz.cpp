// libFuzzer harness for the shipped configuration file's reader (a property list, XML or
// binary, through libplist).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "sdk/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> problems;
    auto dict = Tessaro::HyperCasual::PropertyList::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), &problems);
    // A refused file always says why.
    if (!dict && problems.empty()) __builtin_trap();
    return 0;
}
