#pragma once
// Reading the framework's configuration document and the patch stored beside it
// ("lastPatch.json", a JSON merge patch made for one document). Pure functions over text: the
// caller reads the files, logs and removes what is refused.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Talvane::Config {

class ConfigDocument {
public:
    // The document's tree; nothing when the text is not JSON, not an object, or nested deeper
    // than Engine::JsonNesting::kLimit (the tree is copied and compared, which recurses once
    // per level).
    static std::optional<nlohmann::json> Parse(std::string_view text);

    enum class PatchResult { Applied, NotJson, NotObject, TooDeep };
    // Merges the patch into `tree`. A patch that is not JSON, not an object (which as a merge
    // patch would replace the whole document) or nested deeper than Engine::JsonNesting::kLimit
    // leaves `tree` as it was.
    static PatchResult ApplyPatch(nlohmann::json& tree, std::string_view patchText);
};

}  // namespace Talvane::Config
