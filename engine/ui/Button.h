#pragma once
// A control that reports a click (press and release on it, not turned into a drag).

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/PersistentCall.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Button final : public Selectable, public IPointerClickHandler {
public:
    Event<> onClick;
    std::vector<PersistentCall> onClickCalls;  // bound in content files
    // The effect a press plays (a sound name, see Audio); empty for a silent button.
    std::string clickSound = "button";

    void OnPointerClick(PointerEventData& e) override;
    // What a click does, for code and tests that press the button directly.
    void Press();
    void Reflect(FieldVisitor& v) override;
};

}  // namespace Engine
