/*
 * Turns JSON text into a tree and merges patches into it, checking nesting before the recursive
 * work and reporting bad input through return values instead of parse exceptions.
 */
#include "foundation/config/ConfigDocument.h"

#include "engine/data/JsonNesting.h"

namespace Talvane::Config {

std::optional<nlohmann::json> ConfigDocument::Parse(std::string_view text) {
    if (!Engine::JsonNesting::Within(text)) return std::nullopt;
    nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
    if (tree.is_discarded() || !tree.is_object()) return std::nullopt;
    return tree;
}

ConfigDocument::PatchResult ConfigDocument::ApplyPatch(nlohmann::json& tree,
                                                       std::string_view patchText) {
    if (!Engine::JsonNesting::Within(patchText)) return PatchResult::TooDeep;
    nlohmann::json patch = nlohmann::json::parse(patchText, nullptr, false);
    if (patch.is_discarded()) return PatchResult::NotJson;
    if (!patch.is_object()) return PatchResult::NotObject;
    // Merging works key by key: {"a":null} removes a, and {"b":{"c":1}} sets c but keeps b's other
    // keys.
    tree.merge_patch(patch);
    return PatchResult::Applied;
}

}  // namespace Talvane::Config
