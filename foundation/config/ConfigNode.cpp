/*
 * Finds a guid by index across two parallel lists; a name beyond the guids' end gives an empty
 * string.
 */
#include "foundation/config/ConfigNode.h"

namespace Talvane::Google::Sheets {

std::string GoogleSheetsCache::PreferredSheetGuid() const {
    for (size_t i = 0; i < sheetsNames.size(); ++i)
        if (sheetsNames[i] == preferredSheet) return i < sheetsGuids.size() ? sheetsGuids[i] : "";
    return {};
}

}  // namespace Talvane::Google::Sheets
