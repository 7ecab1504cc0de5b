/*
 * Holds the two pointer events, a block counter and the update subscription; polling raises the
 * events only while the counter is zero.
 */
#pragma once
// Relays the engine's left pointer button on the engine-loop host's update.

#include "foundation/core/CoreService.h"
#include "foundation/host/IInputService.h"

namespace Talvane::Input {

class InputService : public CoreService, public IInputService {
public:
    static constexpr const char* FullName = "Talvane.Input.InputService";

    Engine::Event<Engine::Vector3>& PointerDown() override { return down_; }
    Engine::Event<Engine::Vector3>& PointerUp() override { return up_; }
    void Block() override { ++blocks_; }
    // An Unblock with no Block outstanding is ignored, which keeps the count from going negative.
    // After two Blocks, one Unblock leaves 1 and the pointer stays blocked.
    void Unblock() override {
        if (blocks_ > 0) --blocks_;
    }
    bool IsBlocked() const override { return blocks_ > 0; }

protected:
    void InitializeService() override;
    void DeinitializeService() override { update_.Disconnect(); }

private:
    void Poll();

    Engine::Event<Engine::Vector3> down_, up_;
    int blocks_ = 0;
    Engine::ScopedConnection update_;
};

}  // namespace Talvane::Input
