#pragma once
// An on/off control (tabs, switches). Clicking flips it, unless it belongs to a group that
// forbids switching the last one off. `graphic` shows while it is on.

#include <vector>

#include "engine/core/Event.h"
#include "engine/ui/PersistentCall.h"
#include "engine/ui/Selectable.h"

namespace Engine {

class Toggle;

class ToggleGroup final : public Component {
public:
    bool allowSwitchOff = false;
    void NotifyToggleOn(Toggle* toggle);
    bool AnyTogglesOn() const;
    bool AnyOtherOn(const Toggle* self) const;
    void Register(Toggle* t);
    void Unregister(Toggle* t);
    void Reflect(FieldVisitor& v) override;

private:
    std::vector<Ref<Toggle>> toggles_;
};

class Toggle final : public Selectable, public IPointerClickHandler {
public:
    Ref<Graphic> graphic;
    Ref<ToggleGroup> group;
    Event<bool> onValueChanged;
    std::vector<PersistentCall> onValueChangedCalls;  // get "True"/"False" unless bound with one

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);

    void OnPointerClick(PointerEventData& e) override;
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;
    void Reflect(FieldVisitor& v) override;

private:
    void Set(bool on, bool notify);
    bool isOn_ = true;
};

}  // namespace Engine
