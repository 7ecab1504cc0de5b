#pragma once
// The remote configuration document as the server sends it: one JSON object of keys and
// values. Values are kept in text form: strings as they are, anything else as its JSON text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

class RemoteConfigDocument {
public:
    using Values = std::vector<std::pair<std::string, std::string>>;
    static constexpr uint64_t kMaxBytes = 1u << 20;
    // Nullopt, with the reason in `why`, for a text that is not a JSON object or is larger than
    // kMaxBytes.
    static std::optional<Values> Parse(std::string_view text, std::string* why);

    // The copy of the last good document kept in the data folder, with when it came from the
    // network (seconds since the epoch) and the server's tag for a conditional fetch.
    struct StoredCopy {
        Values values;
        int64_t fetchedAt = 0;
        std::string etag;
        std::string url;
    };
    static std::string WriteStored(const StoredCopy& copy);
    // Nullopt, with the reason in `why`, for a copy that is damaged (as a crash, an older
    // version or a user's edit may leave it).
    static std::optional<StoredCopy> ParseStored(std::string_view text, std::string* why);
};

}  // namespace Platform
