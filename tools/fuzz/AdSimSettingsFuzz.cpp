// libFuzzer harness for the advert simulator settings: the bytes up to the first newline are
// the command line (--ad-sim), the rest the settings file.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ads/AdSimulatorSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    std::string_view command = input.substr(0, newline);
    std::string_view file =
        newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);
    std::vector<std::string> problems;
    Platform::Ads::AdSimulatorSettings s =
        Platform::Ads::AdSimulatorSettings::Resolve(file, command, &problems);
    // Whatever was read must be within the documented ranges.
    for (const Platform::Ads::NetworkSettings* n :
         {static_cast<const Platform::Ads::NetworkSettings*>(&s.all), &s.For("MoPub"),
          &s.For("IronSource"), &s.For("Huawei")})
        if (n->fill < 0 || n->fill > 1 || n->loadLatencyMin > n->loadLatencyMax ||
            n->duplicateCallbacks > 10)
            __builtin_trap();
    return 0;
}
