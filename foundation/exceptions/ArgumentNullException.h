#pragma once
// A required argument that was not given.

#include <string>

#include "foundation/exceptions/ArgumentException.h"

namespace Talvane {

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null. (Parameter '" + paramName + "')", paramName) {}
};

}  // namespace Talvane
