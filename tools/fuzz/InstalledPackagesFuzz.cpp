// libFuzzer harness for the desktop package manager's list of installed apps
// ("installed-packages.json" in the data folder, which a tester edits by hand).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DesktopActivity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto packages = Platform::DesktopActivity::ParseInstalledPackages(input, &error);
    if (!packages && error.empty()) __builtin_trap();  // a refusal says why
    if (packages)
        for (const auto& name : *packages)
            if (name.empty()) __builtin_trap();
    return 0;
}
