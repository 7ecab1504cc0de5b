/*
 * Keeps an on/off control, its visible mark and the other toggles of its group in step. Setters
 * and accepted clicks end in Set, which stores the state, shows or hides the graphic, tells the
 * group when the toggle is on and then raises the change event. The group answers by switching its
 * other toggles off through SetIsOn, so Set runs again for those. A toggle has to be registered
 * before it is switched on, because AnyOtherOn looks only at registered ones.
 */
#include "engine/ui/Toggle.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Graphic.h"

namespace Engine {

BILLOW_COMPONENT(Toggle);
BILLOW_COMPONENT(ToggleGroup);

void Toggle::Awake() {
    Selectable::Awake();
    if (ToggleGroup* g = group.Get()) g->Register(this);
    SetIsOnWithoutNotify(isOn_);
}

void Toggle::OnEnable() {
    if (ToggleGroup* g = group.Get()) {
        g->Register(this);
        if (isOn_) g->NotifyToggleOn(this);
    }
}

void Toggle::OnDestroy() {
    if (ToggleGroup* g = group.Get()) g->Unregister(this);
}

void Toggle::SetIsOn(bool on) {
    Set(on, true);
}
void Toggle::SetIsOnWithoutNotify(bool on) {
    Set(on, false);
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* g = group.Get();
    if (!on && g && !g->allowSwitchOff && g->isActiveAndEnabled() && isActiveAndEnabled() &&
        !g->AnyOtherOn(this))
        on = true;  // a group that may not be all off keeps its last toggle on
    bool changed = isOn_ != on;
    isOn_ = on;
    if (Graphic* gr = graphic.Get()) gr->SetEnabled(on);
    // isOn_ is already stored, so when the group switches toggle A off for B, AnyOtherOn finds B
    // on and lets A go. Told any earlier, A would stay on.
    if (on && g) g->NotifyToggleOn(this);
    if (changed && notify) {
        onValueChanged.Invoke(on);
        InvokeAll(onValueChangedCalls, on ? "True" : "False");
    }
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    ToggleGroup* g = group.Get();
    if (isOn_ && g && !g->allowSwitchOff) return;  // tabs: clicking the open one does nothing
    SetIsOn(!isOn_);
}

void Toggle::Reflect(FieldVisitor& v) {
    Selectable::Reflect(v);
    v.Field("isOn", isOn_);
    v.Field("graphic", graphic);
    v.Field("group", group);
    v.Field("onValueChanged", onValueChangedCalls);
}

void ToggleGroup::Register(Toggle* t) {
    for (auto& r : toggles_)
        if (r.Get() == t) return;
    toggles_.emplace_back(t);
}

void ToggleGroup::Unregister(Toggle* t) {
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [t](const Ref<Toggle>& r) { return !r || r.Get() == t; }),
                   toggles_.end());
}

void ToggleGroup::NotifyToggleOn(Toggle* on) {
    // Walks a copy because SetIsOn raises events whose handlers may register or remove toggles.
    // The toggles switched off here do notify, even when the new one was set without notifying.
    for (auto& r : std::vector<Ref<Toggle>>(toggles_))
        if (Toggle* t = r.Get(); t && t != on && t->isOn()) t->SetIsOn(false);
}

bool ToggleGroup::AnyOtherOn(const Toggle* self) const {
    for (auto& r : toggles_)
        if (r && r.Get() != self && r->isOn()) return true;
    return false;
}

bool ToggleGroup::AnyTogglesOn() const {
    for (auto& r : toggles_)
        if (r && r->isOn()) return true;
    return false;
}

void ToggleGroup::Reflect(FieldVisitor& v) {
    v.Field("allowSwitchOff", allowSwitchOff);
}

}  // namespace Engine
