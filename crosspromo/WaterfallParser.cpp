/*
 * Turns a JSON text into waterfall entries in two stages. Faults of the whole document (size,
 * syntax, not an array, too many entries) set error and return no entries, while a fault inside
 * one entry only moves that entry to skipped. ReadEntry and ReadText pass the reason up through
 * why.
 */
#include "crosspromo/WaterfallParser.h"

#include <nlohmann/json.hpp>

namespace Talvane::CrossPromo {

namespace {

// A text field: absent or null reads as empty; anything else is a fault of the entry.
bool ReadText(const nlohmann::json& object, const char* key, std::string& out, std::string& why) {
    auto found = object.find(key);
    // The output is left as it was, which is empty because Parse starts each entry fresh.
    if (found == object.end() || found->is_null()) return true;
    if (!found->is_string()) {
        why = std::string("\"") + key + "\" is not a text";
        return false;
    }
    out = found->get<std::string>();
    return true;
}

bool ReadEntry(const nlohmann::json& item, WaterfallEntry& entry, std::string& why) {
    if (!item.is_object()) {
        why = "not an object";
        return false;
    }
    // The chain stops at the first faulty field, so why names just that one.
    if (!ReadText(item, "internalId", entry.internalId, why) ||
        !ReadText(item, "targetPlacement", entry.targetPlacement, why) ||
        !ReadText(item, "hostAssetUrl", entry.hostAssetUrl, why) ||
        !ReadText(item, "impressionUrl", entry.impressionUrl, why) ||
        !ReadText(item, "clickUrl", entry.clickUrl, why) ||
        !ReadText(item, "displayName", entry.displayName, why) ||
        !ReadText(item, "creationId", entry.creationId, why) ||
        !ReadText(item, "mediaType", entry.mediaType, why))
        return false;
    if (auto assets = item.find("contentAssetsUrl"); assets != item.end() && !assets->is_null()) {
        if (!assets->is_object()) {
            why = "\"contentAssetsUrl\" is not an object";
            return false;
        }
        for (const auto& [kind, url] : assets->items()) {
            if (!url.is_string()) {
                why = "\"contentAssetsUrl\" entry \"" + kind + "\" is not a text";
                return false;
            }
            entry.contentAssetsUrl[kind] = url.get<std::string>();
        }
    }
    // The only field an entry must have; absent, null and empty text all end here.
    if (entry.targetPlacement.empty()) {
        why = "no \"targetPlacement\"";
        return false;
    }
    return true;
}

}  // namespace

WaterfallParseResult WaterfallParser::Parse(std::string_view document) {
    WaterfallParseResult result;
    // Checked before parsing, so an oversized text costs no parsing time or memory.
    if (document.size() > MaxDocumentBytes) {
        result.error =
            "the waterfall is larger than " + std::to_string(MaxDocumentBytes) + " bytes";
        return result;
    }
    // The last argument turns exceptions off: a syntax error gives a discarded value instead,
    // tested next.
    nlohmann::json root = nlohmann::json::parse(document, nullptr, false);
    if (root.is_discarded()) {
        result.error = "the waterfall is not JSON";
        return result;
    }
    if (!root.is_array()) {
        result.error = "the waterfall is not a JSON array";
        return result;
    }
    // Too many entries refuse the whole document rather than cutting it: 1000 are read, 1001 give
    // none.
    if (root.size() > MaxEntries) {
        result.error = "the waterfall has more than " + std::to_string(MaxEntries) + " entries";
        return result;
    }
    // The index in the reason is the position in the document, not in entries: [valid, 5, valid]
    // gives two entries and "entry 1: not an object".
    for (size_t i = 0; i < root.size(); ++i) {
        WaterfallEntry entry;
        std::string why;
        if (ReadEntry(root[i], entry, why))
            result.entries.push_back(std::move(entry));
        else
            result.skipped.push_back("entry " + std::to_string(i) + ": " + why);
    }
    return result;
}

}  // namespace Talvane::CrossPromo
