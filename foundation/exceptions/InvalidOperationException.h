#pragma once
// A call made when the object is not in a state to take it.

#include <stdexcept>

namespace Talvane {

class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

}  // namespace Talvane
