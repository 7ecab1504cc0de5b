#pragma once
// Reads a waterfall document: a JSON array of adverts (objects with the WaterfallEntry fields;
// "contentAssetsUrl" an object of texts). Read with nlohmann-json; an entry that is not an
// object or has a field of the wrong kind is left out with the reason, the others are kept.

#include <string>
#include <string_view>
#include <vector>

#include "crosspromo/WaterfallEntry.h"

namespace Talvane::CrossPromo {

struct WaterfallParseResult {
    std::vector<WaterfallEntry> entries;
    // Empty when the document was read; otherwise why nothing could be read.
    std::string error;
    // Why entries were left out, one line each.
    std::vector<std::string> skipped;
};

class WaterfallParser {
public:
    // Larger documents are refused unread.
    static constexpr size_t MaxDocumentBytes = 1 << 20;
    static constexpr size_t MaxEntries = 1000;

    static WaterfallParseResult Parse(std::string_view document);
};

}  // namespace Talvane::CrossPromo
