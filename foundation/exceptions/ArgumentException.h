#pragma once
// An argument a framework call cannot accept; names the parameter.

#include <stdexcept>
#include <string>
#include <utility>

namespace Talvane {

class ArgumentException : public std::invalid_argument {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

}  // namespace Talvane
