#pragma once
// Reads a configuration node's fields one by one, so that one bad value costs only itself: a
// field of the wrong JSON type is noted (with its path) and keeps what the caller had. The notes
// are logged together when the node has been read (LogConfigProblems), once per reading.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Talvane::Privacy {

class ConfigFieldReader {
public:
    static constexpr const char* DefaultUsed = "its default is used";

    explicit ConfigFieldReader(std::string nodeKey) : nodeKey_(std::move(nodeKey)) {}

    // Leaves `out` alone when the field is missing; false (after reporting) when it has the
    // wrong type. `path` prefixes the field in the report ("localizedUrls[2].").
    bool Take(const nlohmann::json& object, const char* field, bool& out,
              const std::string& path = {}, const char* consequence = DefaultUsed) const;
    bool Take(const nlohmann::json& object, const char* field, std::string& out,
              const std::string& path = {}, const char* consequence = DefaultUsed) const;
    bool Take(const nlohmann::json& object, const char* field, int32_t& out,
              const std::string& path = {}, const char* consequence = DefaultUsed) const;

    // "'{path}' is not {expected} in the '{node}' config node; {consequence}."
    void Report(const std::string& path, const char* expected, const char* consequence) const;
    // Any other problem, as a whole sentence.
    void Problem(std::string text) const { problems_.push_back(std::move(text)); }
    const std::string& nodeKey() const { return nodeKey_; }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    std::string nodeKey_;
    mutable std::vector<std::string> problems_;
};

// Logs each problem as an error (privacy/LogConfigProblems.cpp).
void LogConfigProblems(const std::vector<std::string>& problems);

}  // namespace Talvane::Privacy
