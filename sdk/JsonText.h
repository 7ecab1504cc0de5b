#pragma once
// JSON handed over by the native side or an SDK, read safely: an object or nothing (too deep,
// not JSON, not an object), and a member's value as the text the service layer keeps.

#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace Tessaro::HyperCasual {

class JsonText {
public:
    static constexpr int kMaxDepth = 32;
    static std::optional<nlohmann::json> Object(std::string_view text);
    // A text stays as it is; anything else is its JSON form.
    static std::string TextOf(const nlohmann::json& value);
};

}  // namespace Tessaro::HyperCasual
