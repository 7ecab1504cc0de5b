// libFuzzer harness for the asset cache's meta files: any bytes either read as a record whose
// extension is one we store, and which writes back to the same record, or are refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "assets/AssetMetadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Talvane::Assets::AssetMetadata;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto meta = AssetMetadata::Parse(text);
    if (!meta) return 0;
    // The extension becomes part of a cache path: only the known ones may come through.
    if (!AssetMetadata::IsKnownExtension(meta->fileExtension)) __builtin_trap();
    auto again = AssetMetadata::Parse(meta->ToJson());
    if (!again || again->fileVersion != meta->fileVersion ||
        again->fileExtension != meta->fileExtension)
        __builtin_trap();
    return 0;
}
