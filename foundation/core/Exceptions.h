#pragma once
// The framework's exception policy. Framework code reports misuse (a missing argument, a used-up
// advert) through Exceptions::Throw: it throws only when the "diagnostics" node asks for it, and
// otherwise logs the error and lets the caller carry on, so a release build never stops on it.

#include <atomic>
#include <stdexcept>
#include <string>

#include "engine/core/Event.h"

namespace Talvane {

class DiagnosticsConfig;

// Argument errors, in the shape framework callers expect.
class ArgumentException : public std::invalid_argument {
public:
    explicit ArgumentException(const std::string& message, std::string paramName = {})
        : std::invalid_argument(message), paramName_(std::move(paramName)) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

class ArgumentNullException : public ArgumentException {
public:
    explicit ArgumentNullException(std::string paramName)
        : ArgumentException("Value cannot be null. (Parameter '" + paramName + "')", paramName) {}
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    ArgumentOutOfRangeException(std::string paramName, const std::string& message)
        : ArgumentException(message + " (Parameter '" + paramName + "')", paramName) {}
};

class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class Exceptions {
public:
    static void Initialize(const DiagnosticsConfig& diagnosticsConfig);
    static void SetThrowExceptions(bool value) { throwExceptions_.store(value); }
    static bool ThrowExceptions() { return throwExceptions_.load(); }

    // Raised instead of throwing when the policy says not to throw.
    static Engine::Event<const std::exception&>& WouldThrow();

    template <class E>
    static void Throw(const E& exception) {
        if (throwExceptions_.load()) throw exception;
        Report(exception);
    }

private:
    static void Report(const std::exception& exception);
    static inline std::atomic<bool> throwExceptions_{false};
};

}  // namespace Talvane
