#pragma once
// What the three messaging and crash-reporting services share: the framework's asynchronous
// service pattern done by themselves (IsInitialized and the five events), with the warnings of
// a second start or a stop without a start, and "{0}::" + operation log lines naming the
// concrete class.

#include <string>

#include "engine/core/Event.h"
#include "foundation/core/ICoreServiceBase.h"

namespace Tessaro::HyperCasual {

class FirebaseServiceBase : public virtual Talvane::ICoreServiceBase {
public:
    Engine::Event<> WillInitialize;
    Engine::Event<> InitializationSucceeded;
    Engine::Event<> InitializationFailed;
    Engine::Event<> WillDeinitialize;
    Engine::Event<> Deinitialized;

    bool IsInitialized() const override { return isInitialized_; }
    void Initialize() override;
    void Deinitialize() override;

protected:
    explicit FirebaseServiceBase(std::string className) : className_(std::move(className)) {}
    // The service's own start and stop steps.
    virtual void InitializeOwn() {}
    virtual void DeinitializeOwn() {}
    // "{class}::{operation}" at information level.
    void LogCall(const char* operation) const;
    void SetInitialized(bool value) { isInitialized_ = value; }
    const std::string& className() const { return className_; }

private:
    std::string className_;
    bool isInitialized_ = false;
};

}  // namespace Tessaro::HyperCasual
