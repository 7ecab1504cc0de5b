/*
 * Copies one named field of a JSON object into the caller's variable when its type fits. A missing
 * field counts as success, while a misfit goes through Report into the reader's problem list and
 * answers false. `out` is untouched in both cases, so callers put their default there first.
 */
#include "privacy/ConfigFieldReader.h"

#include <limits>

namespace Talvane::Privacy {

void ConfigFieldReader::Report(const std::string& path, const char* expected,
                               const char* consequence) const {
    Problem("'" + path + "' is not " + expected + " in the '" + nodeKey_ + "' config node; " +
            consequence + ".");
}

bool ConfigFieldReader::Take(const nlohmann::json& object, const char* field, bool& out,
                             const std::string& path, const char* consequence) const {
    auto it = object.find(field);
    if (it == object.end()) return true;
    // A JSON null is a present value of another type, so it is reported, not taken as missing.
    if (!it->is_boolean()) {
        Report(path + field, "true or false", consequence);
        return false;
    }
    out = it->get<bool>();
    return true;
}

bool ConfigFieldReader::Take(const nlohmann::json& object, const char* field, std::string& out,
                             const std::string& path, const char* consequence) const {
    auto it = object.find(field);
    if (it == object.end()) return true;
    if (!it->is_string()) {
        Report(path + field, "a text", consequence);
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ConfigFieldReader::Take(const nlohmann::json& object, const char* field, int32_t& out,
                             const std::string& path, const char* consequence) const {
    auto it = object.find(field);
    if (it == object.end()) return true;
    // The type test comes first because get<int64_t>() throws on a text. Reading 64 bits lets
    // 3000000000 be compared with 2147483647 and refused before the cast could alter it.
    if (!it->is_number_integer() || it->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
        it->get<int64_t>() > std::numeric_limits<int32_t>::max()) {
        Report(path + field, "a whole number", consequence);
        return false;
    }
    out = static_cast<int32_t>(it->get<int64_t>());
    return true;
}

}  // namespace Talvane::Privacy
