#pragma once
// The framework's exception policy. Framework code reports misuse (a missing argument, a used-up
// advert) through Exceptions::Throw: it throws only when the "diagnostics" node asks for it, and
// otherwise logs the error and lets the caller carry on, so a release build never stops on it.
//
// This sits below the logger, the class registry and the utilities, which report through it;
// the registry's start-up sets the policy from the "diagnostics" node.

#include <atomic>
#include <exception>

#include "engine/core/Event.h"
#include "foundation/exceptions/ArgumentException.h"
#include "foundation/exceptions/ArgumentNullException.h"
#include "foundation/exceptions/ArgumentOutOfRangeException.h"
#include "foundation/exceptions/InvalidOperationException.h"

namespace Talvane {

class Exceptions {
public:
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
