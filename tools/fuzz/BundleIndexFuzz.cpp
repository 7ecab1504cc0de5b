// libFuzzer harness for asset bundle files: the header and index are checked, and an accepted
// index only names safe paths of packable kinds whose bytes lie inside the file.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/data/AssetBundle.h"
#include "engine/data/AssetDatabase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Engine::AssetBundle;
    std::string_view file(reinterpret_cast<const char*>(data), size);
    AssetBundle::Index index;
    std::string error;
    // Digests are left out so that the fuzzer can reach the checks behind them; the checked
    // form runs too, and may only accept less.
    bool unchecked = AssetBundle::ReadIndex(file, index, error, /*checkDigests=*/false);
    AssetBundle::Index checkedIndex;
    bool checked = AssetBundle::ReadIndex(file, checkedIndex, error, /*checkDigests=*/true);
    if (checked && !unchecked) __builtin_trap();
    if (!unchecked) return 0;
    for (const auto& e : index.entries) {
        if (!Engine::AssetDatabase::IsSafePath(e.path) || !AssetBundle::IsPackableKind(e.path) ||
            index.dataStart + e.offset + e.size > size || e.offset + e.size < e.offset)
            __builtin_trap();
    }
    return 0;
}
