#pragma once
// An own advert handed out by the cross promotion service. The caller subscribes to its
// events, shows it, and destroys it when done; a destroyed advert refuses further use (the
// refusal goes through the framework's exception policy), so the caller asks for a new one.
// Exactly one of Hidden or ShowFailed ends every showing.

#include "engine/core/Event.h"

namespace Talvane::CrossPromo {

class IAd {
public:
    virtual ~IAd() = default;
    Engine::Event<> Shown;
    Engine::Event<> Hidden;
    Engine::Event<> ShowFailed;
    Engine::Event<> Clicked;

    virtual void Show() = 0;
    virtual void Click() = 0;
    virtual void Hide() = 0;
    virtual void Destroy() = 0;
    virtual void Impress() = 0;
};

}  // namespace Talvane::CrossPromo
