#pragma once
// What a consent view answers: either the statuses the user gave (one pair per single kind
// answered) or an error text, never both.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "privacy/ConsentType.h"

namespace Talvane::Privacy {

using ConsentStatusPair = std::pair<ConsentType, ConsentStatus>;
using ConsentStatusList = std::vector<ConsentStatusPair>;

class ConsentViewResult {
public:
    explicit ConsentViewResult(ConsentStatusList consentsStatuses)
        : consentsStatuses_(std::move(consentsStatuses)) {}
    explicit ConsentViewResult(std::string error) : error_(std::move(error)) {}
    explicit ConsentViewResult(const char* error) : error_(std::string(error)) {}

    // Absent on success.
    const std::optional<std::string>& Error() const { return error_; }
    bool HasError() const { return error_.has_value(); }
    // Absent on error.
    const std::optional<ConsentStatusList>& ConsentsStatuses() const { return consentsStatuses_; }

private:
    std::optional<std::string> error_;
    std::optional<ConsentStatusList> consentsStatuses_;
};

}  // namespace Talvane::Privacy
