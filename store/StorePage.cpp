/*
 * Builds the tiles of one tab, keeps the row snapped to a sub-page and runs the random unlock.
 * InitializePage fills allStoreElements_, which the unlock draws from, while page counts come from
 * the row's children. pageOn_ is the shared target: a released drag or the unlock changes it, and
 * LateUpdate moves the row towards it while no drag is under way. Call ClearPage before filling
 * again, since InitializePage adds to the sub-pages already there. TryUnlockRandom sets unlocking_
 * and starts the routine; EndUnlock clears it and tells the listeners.
 */
#include "store/StorePage.h"

#include <algorithm>

#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/Instantiate.h"
#include "engine/io/Settings.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/HorizontalLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/PageSnap.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Toggle.h"
#include "platform/Haptics.h"
#include "store/CurrencyManager.h"
#include "store/SelectableStoreElement.h"
#include "store/StoreDisplayControl.h"

namespace Game {
using namespace Engine;

using Status = SelectableStoreElement::ButtonStatus;

void StorePage::Awake() {
    RegisterMessage("OnScrollRectPositionChanged", [](const std::string&) {});
}

void StorePage::Start() {
    if (ScrollRect* s = scrollRect.Get()) {
        s->inertia = true;
        s->decelerationRate = 0;
    }
}

void StorePage::OnEnable() {
    StartCoroutine(UpdateWidth(true));
}

void StorePage::OnDisable() {
    // The routine ends with the object; nothing was paid, so nothing is lost.
    if (unlocking_) EndUnlock();
}

void StorePage::Reflect(FieldVisitor& v) {
    v.Field("allPageLayoutGroup", allPageLayoutGroup);
    v.Field("pageGridLayoutObject", pageGridLayoutObject);
    v.Field("storeElementObject", storeElementObject);
    v.Field("scrollRect", scrollRect);
    v.Field("tabToggle", tabToggle);
}

Toggle* StorePage::TabToggle() const {
    return tabToggle.Get();
}

// Counts as TotalPages does, passing over sub-pages that are being destroyed. With two dying
// children before A and B, index 0 is A and 1 is B; an index outside the live ones gives null.
Transform* StorePage::SubPage(int index) const {
    if (!allPageLayoutGroup) return nullptr;
    Transform* row = allPageLayoutGroup->transform();
    int n = 0;
    for (int i = 0; i < row->childCount(); ++i) {
        Transform* c = row->GetChild(i);
        if (c->gameObject()->IsDestroying()) continue;
        if (n++ == index) return c;
    }
    return nullptr;
}

int StorePage::TotalPages() const {
    if (!allPageLayoutGroup) return 0;
    Transform* row = allPageLayoutGroup->transform();
    int n = 0;
    // Sub-pages destroyed this frame are still children until the frame ends.
    for (int i = 0; i < row->childCount(); ++i)
        if (!row->GetChild(i)->gameObject()->IsDestroying()) ++n;
    return n;
}

void StorePage::SetPageOn(int value) {
    pageOn_ = value;
    OnPageNumberUpdated.Invoke(value);
}

void StorePage::InitializePage(const std::vector<std::shared_ptr<Skin>>& allSkins) {
    allStoreElements_.clear();
    if (!allPageLayoutGroup || !pageGridLayoutObject || !storeElementObject) {
        if (Console::FirstTime("storepage:templates"))
            Console::LogError("StorePage: its row or templates are not set", this);
        return;
    }
    Transform* row = allPageLayoutGroup->transform();
    Transform* grid = nullptr;
    // Screen pixels divided by the canvas scale give layout units: a view of 1080 pixels at scale
    // 2 makes sub-pages 540 wide. The floor keeps a zero scale from dividing.
    const float width = ViewWidthPixels() / std::max(0.0001f, [&] {
                            Canvas* c = GetComponentInParent<Canvas>();
                            return c ? c->scaleFactor() : 1.0f;
                        }());
    for (size_t i = 0; i < allSkins.size(); ++i) {
        if (!allSkins[i]) continue;
        // With 17 skins, i = 0, 8 and 16 open sub-pages of 8, 8 and 1 tiles. Testing grid as well
        // opens the first one when the entry at 0 was null and skipped.
        if (i % ItemsPerPage == 0 || !grid) {
            GameObject* page = Instantiate(pageGridLayoutObject, row);
            // A sub-page is as wide as the view, so that one shows at a time.
            if (auto* le = page->GetComponent<LayoutElement>()) le->preferredWidth = width;
            grid = page->transform();
        }
        GameObject* tile = Instantiate(storeElementObject, grid);
        auto* element = tile->GetComponent<SelectableStoreElement>();
        if (!element) continue;
        allStoreElements_.emplace_back(element);
        element->Initialize(allSkins[i], PurchaseType::None, true);
        element->SetStorePage(this);
    }
}

void StorePage::ClearPage() {
    SetPageOn(0);
    allStoreElements_.clear();
    if (!allPageLayoutGroup) return;
    Transform* row = allPageLayoutGroup->transform();
    for (int i = row->childCount() - 1; i >= 0; --i) {
        GameObject* page = row->GetChild(i)->gameObject();
        // Destruction waits for the frame's end, so the sub-page is hidden at once.
        page->SetActive(false);
        Object::Destroy(page);
    }
}

std::vector<SelectableStoreElement*> StorePage::ReturnLockedElements() const {
    std::vector<SelectableStoreElement*> out;
    if (!allPageLayoutGroup) return out;
    // Goes by the skin's own state, whereas the random unlock looks for tiles with the status
    // LockedHidden; a highlighted tile is still locked here but not covered there.
    for (auto* e : allPageLayoutGroup->GetComponentsInChildren<SelectableStoreElement>(true))
        if (!e->gameObject()->IsDestroying() && e->ThisSkin() && !e->ThisSkin()->IsItemUnlocked())
            out.push_back(e);
    return out;
}

float StorePage::ViewWidthPixels() const {
    if (ScrollRect* s = scrollRect.Get())
        if (auto* rt = s->GetComponent<RectTransform>()) return rt->ScreenRect().width;
    return float(Screen::width());
}

void StorePage::SortPage() {
    StartCoroutine(UpdateWidth(true));
}

void StorePage::OnScrollRectPositionChanged(Vector2 pos) {
    Console::Log("(" + std::to_string(pos.x) + ", " + std::to_string(pos.y) + ")");
}

void StorePage::OnInitializePotentialDrag(PointerEventData&) {
    isDragging_ = true;
}

void StorePage::OnEndDrag(PointerEventData&) {
    isDragging_ = false;
    evaluatePageChange_ = true;
    float scale = 1;
    if (Canvas* c = GetComponentInParent<Canvas>()) scale = c->scaleFactor();
    // Read here because LateUpdate zeroes the rect's velocity once the drag is over. The sign is
    // turned, so a leftward swipe of -300 at scale 2 is kept as +600.
    additionalVelocity_ = scrollRect ? -scrollRect->velocity().x * scale : 0;
}

void StorePage::UpdatePagePosition(bool instant) {
    const int pages = TotalPages();
    if (pages == 0 || !allPageLayoutGroup) return;  // an empty tab has nothing to snap to
    pageOn_ = std::clamp(pageOn_, 0, pages - 1);
    Rect view{0, 0, float(Screen::width()), float(Screen::height())};
    if (ScrollRect* s = scrollRect.Get())
        if (auto* rt = s->GetComponent<RectTransform>()) view = rt->ScreenRect();
    const float centre = view.x + view.width * 0.5f;
    auto offsetFor = [&](int page) {
        Transform* sub = SubPage(page);
        return sub ? PageSnap::Offset(centre, sub->position().x) : 0.0f;
    };
    float offset = offsetFor(pageOn_);
    // A release is judged once. If it picks another sub-page, the offset has to be measured
    // afresh, or this step would still aim at the old one.
    if (evaluatePageChange_) {
        const int next =
            PageSnap::PageAfterRelease(offset, additionalVelocity_, pageOn_, pages, view.width);
        if (next != pageOn_) SetPageOn(next);
        evaluatePageChange_ = false;
        offset = offsetFor(pageOn_);
    }
    Transform* row = allPageLayoutGroup->transform();
    Vector3 p = row->position();
    p.x += PageSnap::Step(offset, Time::unscaledDeltaTime(), instant);
    row->SetPosition(p);
}

void StorePage::LateUpdate() {
    if (isDragging_) return;
    if (ScrollRect* s = scrollRect.Get()) {
        // Between drags only the snap may move the row; movement left in the scroll rect would
        // work against it.
        s->SetVelocity({});
        s->StopMovement();
    }
    UpdatePagePosition(false);
}

Routine StorePage::UpdateWidth(bool adjustPosition) {
    // The tiles made or destroyed in this frame are counted once it ends.
    co_await Wait::EndOfFrame();
    HorizontalLayoutGroup* row = allPageLayoutGroup.Get();
    if (!row) co_return;
    auto* rt = row->GetComponent<RectTransform>();
    if (!rt) co_return;
    const float width = row->preferredWidth() + row->spacing;
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, width);
    if (adjustPosition) {
        // The row's left edge at the view's left edge: sub-page 0 on view.
        float scale = 1;
        if (Canvas* c = GetComponentInParent<Canvas>()) scale = c->scaleFactor();
        Rect view{0, 0, float(Screen::width()), float(Screen::height())};
        if (ScrollRect* s = scrollRect.Get())
            if (auto* vr = s->GetComponent<RectTransform>()) view = vr->ScreenRect();
        Vector3 p = row->transform()->position();
        // The position is the pivot's, so it lies pivot.x of the width in from the left edge. With
        // the view at 0, width 2000, scale 2 and pivot 0.5 it becomes 2000, and the row spans 0 to
        // 4000.
        p.x = view.x + width * scale * rt->pivot.x;
        row->transform()->SetPosition(p);
    }
    UpdatePagePosition(true);
}

float StorePage::HopDelay(int hops) {
    // Hop 0 waits 0.1 s, hop 4 waits 0.2 s, and hop 10 and later wait 0.35 s; the 15 hops of a
    // full roll take 3.875 s.
    return float(std::min(hops, 10)) * 0.025f + 0.1f;
}

bool StorePage::TryUnlockRandom() {
    if (unlocking_) return false;
    bool anyCovered = false;
    for (auto& e : allStoreElements_)
        if (e && e->CurrentButtonStatus() == Status::LockedHidden) anyCovered = true;
    CurrencyManager* currency = CurrencyManager::Instance();
    // The balance is only looked at here. The spend after the roll can still fail, and then
    // nothing is unlocked.
    if (!anyCovered || !currency || currency->Coins() < RandomUnlockCost) return false;
    Platform::Haptics::Selection();
    // Set before the routine starts, so that a second call is refused and the routine's early exit
    // can clear it.
    unlocking_ = true;
    unlockRoutine_ = StartCoroutine(UnlockingRandom());
    return true;
}

void StorePage::EndUnlock() {
    // Cleared before the event, so a listener that asks IsUnlockingRandom gets false.
    unlocking_ = false;
    unlockRoutine_ = {};
    OnUnlockAnimationStatusChanged.Invoke(false);
}

Routine StorePage::UnlockingRandom() {
    // The candidates are fixed for the whole roll. They are held as Refs because a tile may be
    // destroyed during the waits.
    std::vector<Ref<SelectableStoreElement>> locked;
    for (auto& e : allStoreElements_)
        if (e && e->CurrentButtonStatus() == Status::LockedHidden) locked.push_back(e);
    if (locked.empty()) {
        unlocking_ = false;
        co_return;
    }
    OnUnlockAnimationStatusChanged.Invoke(true);
    int hops = 0;
    size_t chosen = size_t(Random::Range(0, int(locked.size())));
    locked[chosen]->SetButtonStatus(Status::Highlight);
    Platform::Haptics::Light();
    Audio::PlayEffect("unlock_roll");
    // Runs hops 0 to 14, fifteen in all. A single covered tile skips the loop: the draw below
    // repeats until the tile differs, which with one candidate would never end.
    while (hops <= 14 && locked.size() >= 2) {
        co_await Wait::Seconds(HopDelay(hops));
        Platform::Haptics::Light();
        Audio::PlayEffect("unlock_roll");
        if (locked[chosen]) locked[chosen]->SetButtonStatus(Status::LockedHidden);
        size_t next = chosen;
        while (next == chosen) next = size_t(Random::Range(0, int(locked.size())));
        chosen = next;
        if (locked[chosen]) locked[chosen]->SetButtonStatus(Status::Highlight);
        ++hops;
    }
    SelectableStoreElement* winner = locked[chosen].Get();
    int index = 0;
    // Tiles sit directly under their sub-page, so the winner's parent tells which one to bring on
    // view.
    if (winner)
        for (int i = 0, n = TotalPages(); i < n; ++i)
            if (SubPage(i) == winner->transform()->parent()) index = i;
    const bool glides = index != pageOn_;
    if (glides) SetPageOn(index);
    // With several candidates the winner stays highlighted for 0.8 s. A lone one waits 0.4 s only
    // if the row has to glide to it, and otherwise goes straight to payment.
    if (locked.size() >= 2)
        co_await Wait::Seconds(0.8f);
    else if (glides)
        co_await Wait::Seconds(0.4f);
    // Paid and unlocked in one transaction: a game killed during the roll, or as it lands, has
    // lost nothing.
    CurrencyManager* currency = CurrencyManager::Instance();
    winner = locked[chosen].Get();
    Settings::Batch owned;
    if (winner && winner->ThisSkin()) owned.SetInt(winner->ThisSkin()->OwnedKey(), 1);
    // The cost goes in as -2250, and the batch is moved into the call, so the owned flag must be
    // set before. If the spend fails, the tile is covered again and no reveal follows.
    if (!winner || !currency || !currency->TrySpendCoins(-RandomUnlockCost, std::move(owned))) {
        if (winner) winner->SetButtonStatus(Status::LockedHidden);
        EndUnlock();
        co_return;
    }
    Platform::Haptics::Medium();
    winner->UnlockThis();
    Audio::PlayEffect("unlock_reveal");
    EventLog::Write("store_unlock", {{"kind", Skin::TypeName(winner->ThisSkin()->Type())},
                                     {"tag", winner->ThisSkin()->tag},
                                     {"spent", RandomUnlockCost},
                                     {"balance", currency->Coins()},
                                     {"hops", hops}});
    if (StoreDisplayControl* display = StoreDisplayControl::Instance()) display->OnUnlock();
    // Comes last, so listeners are told once the skin is unlocked and the coins are spent.
    EndUnlock();
}

BILLOW_COMPONENT(StorePage);

}  // namespace Game
