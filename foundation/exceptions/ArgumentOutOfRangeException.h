#pragma once
// An argument outside the values a call accepts.

#include <string>

#include "foundation/exceptions/ArgumentException.h"

namespace Talvane {

class ArgumentOutOfRangeException : public ArgumentException {
public:
    ArgumentOutOfRangeException(std::string paramName, const std::string& message)
        : ArgumentException(message + " (Parameter '" + paramName + "')", paramName) {}
};

}  // namespace Talvane
