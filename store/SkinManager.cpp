/*
 * Holds the worn skirt colour and character design, and answers which skins are owned or still
 * locked. Awake restores both choices from stored settings; after that each setter stores the tag,
 * logs the change and raises an event that listeners such as store tiles follow. The two choices
 * are linked, because a design may carry its own skirt: setting one kind can raise the other
 * kind's event or call its setter. Presents begin with a random locked skin, which is handed to
 * the present control and the present canvas.
 */
#include "store/SkinManager.h"

#include <algorithm>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"
#include "store/PresentCanvas.h"
#include "store/PresentUnlockControl.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

namespace {

// The first entry whose tag is `tag`, if it is owned. A selection that names a locked skin
// (written by hand, or by an older build that let a covered tile be worn) is not worn.
template <class S>
std::shared_ptr<S> Restore(const std::vector<std::shared_ptr<S>>& list, const std::string& key) {
    const std::string tag = Settings::GetString(key, "");
    if (tag.empty()) return nullptr;
    for (auto& s : list)
        if (s && s->tag == tag) {
            if (s->IsItemUnlocked()) return s;
            if (Console::FirstTime("restore:" + key))
                Console::LogWarning("Stored \"" + key + "\" names " + tag +
                                    ", which is not owned; wearing the default");
            return nullptr;
        }
    return nullptr;
}

// Works on a copy without the empty entries, so the comparison here and the filter in OfRarity can
// dereference each element unchecked.
template <class S>
std::vector<std::shared_ptr<S>> Sorted(const std::vector<std::shared_ptr<S>>& list,
                                       bool ownedFirst) {
    std::vector<std::shared_ptr<S>> out;
    for (auto& s : list)
        if (s) out.push_back(s);
    // Ownership is read once per skin: each reading is a stored-settings lookup.
    std::vector<std::pair<bool, std::shared_ptr<S>>> keyed;
    keyed.reserve(out.size());
    // The flag means "locked", and false sorts first. An owned skin with sort order 5 therefore
    // comes before a locked one with sort order 1. Without ownedFirst the flags are all false and
    // the sort order decides.
    for (auto& s : out) keyed.emplace_back(ownedFirst ? !s->IsItemUnlocked() : false, s);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return !a.first;
        const Skin& x = *a.second;
        const Skin& y = *b.second;
        if (x.primarySortOrder != y.primarySortOrder)
            return x.primarySortOrder < y.primarySortOrder;
        if (x.defaultPurchaseType != y.defaultPurchaseType)
            return x.defaultPurchaseType < y.defaultPurchaseType;
        // Matters only for the unfiltered lists; OfRarity leaves a single rarity in the others.
        return x.rarity < y.rarity;
    });
    for (size_t i = 0; i < out.size(); ++i) out[i] = keyed[i].second;
    return out;
}

// Erasing keeps the order of what remains, so the list can be sorted first and filtered
// afterwards.
template <class S>
std::vector<std::shared_ptr<S>> OfRarity(std::vector<std::shared_ptr<S>> list, Skin::Rarity r) {
    std::erase_if(list, [r](const std::shared_ptr<S>& s) { return s->rarity != r; });
    return list;
}

}  // namespace

void SkinManager::Awake() {
    // A second manager leaves before it restores anything, so it neither raises events nor writes
    // settings.
    if (instance_ && instance_.Get() != this) {
        Console::LogWarning("Tried to create a second instance of this singleton!", this);
        Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    if (allSkirtColorSkins.empty() || allCharacterDesignSkins.empty())
        Console::LogError("SkinManager: a skin list is empty; nothing of that kind is worn", this);
    // Mutes LogWorn while the setters run, so that a restored choice is not logged as one the
    // player just made.
    restoring_ = true;
    // The skirt goes first. Setting a skirt takes off a selected design that has its own skirt and
    // stores entry 0 in its place, so restoring the design first would overwrite such a saved
    // design at every start.
    SetCurrentSkirtColor(Restore(allSkirtColorSkins, "SelectedSkirtColor"));
    SetCurrentCharacterSkin(Restore(allCharacterDesignSkins, "SelectedCharacterDesign"));
    restoring_ = false;
}

void SkinManager::OnDestroy() {
    // A destroyed duplicate must not clear the reference to the manager in use.
    if (instance_.Get() == this) instance_.Reset();
}

void SkinManager::LogWorn(const char* kind, const Skin* skin) const {
    if (restoring_) return;
    EventLog::Write("skin_worn", {{"kind", kind}, {"tag", skin ? skin->tag : ""}});
}

// A null skin clears the selection but leaves the stored tag as it was, so a choice that could not
// be restored is not erased from the settings.
void SkinManager::SetCurrentSkirtColor(std::shared_ptr<SkirtColorSkin> skin) {
    selectedSkirt_ = skin;
    if (skin) Settings::SetString("SelectedSkirtColor", skin->tag);
    LogWorn("SkirtColor", skin.get());
    auto design = GetCurrentCharacterSkin();
    if (design && design->overrideSkirtSkin && !allCharacterDesignSkins.empty())
        SetCurrentCharacterSkin(allCharacterDesignSkins[0]);
    // Comes after the design's event when a design was taken off above. With no skirt selected,
    // listeners get the one that is drawn instead of null.
    OnSkirtSkinChanged.Invoke(selectedSkirt_ ? selectedSkirt_ : GetCurrentSkirtColor());
}

void SkinManager::SetCurrentCharacterSkin(std::shared_ptr<CharacterDesignSkin> skin) {
    selectedDesign_ = skin;
    if (skin) Settings::SetString("SelectedCharacterDesign", skin->tag);
    LogWorn("CharacterDesign", skin.get());
    // Passes the current design and not the argument, so a null selection reaches listeners as
    // entry 0.
    OnCharacterDesignChanged.Invoke(GetCurrentCharacterSkin());
    if (skin && skin->overrideSkirtSkin) OnSkirtSkinChanged.Invoke(skin->overrideSkirtSkin);
}

// The casts are unchecked and rely on Type() matching the skin's real class. A new skin type needs
// its own case here, or wearing it does nothing.
void SkinManager::SetCurrentSkin(const std::shared_ptr<Skin>& skin) {
    if (!skin) return;
    switch (skin->Type()) {
        case Skin::SkinType::CharacterSkin:
            SetCurrentCharacterSkin(std::static_pointer_cast<CharacterDesignSkin>(skin));
            break;
        case Skin::SkinType::SkirtColor:
            SetCurrentSkirtColor(std::static_pointer_cast<SkirtColorSkin>(skin));
            break;
    }
}

std::shared_ptr<SkirtColorSkin> SkinManager::GetCurrentSkirtColor(bool ignoreOverride) const {
    if (!ignoreOverride) {
        auto design = GetCurrentCharacterSkin();
        if (design && design->overrideSkirtSkin) return design->overrideSkirtSkin;
    }
    if (selectedSkirt_) return selectedSkirt_;
    // Still null when the list is empty or its entry 0 is an empty entry, so callers must check
    // the result.
    return allSkirtColorSkins.empty() ? nullptr : allSkirtColorSkins[0];
}

std::shared_ptr<CharacterDesignSkin> SkinManager::GetCurrentCharacterSkin() const {
    if (selectedDesign_) return selectedDesign_;
    return allCharacterDesignSkins.empty() ? nullptr : allCharacterDesignSkins[0];
}

std::vector<std::shared_ptr<CharacterDesignSkin>>
SkinManager::GetAllCharacterSkinsSortedUnlockedFirst(Skin::Rarity rarity) const {
    return OfRarity(Sorted(allCharacterDesignSkins, true), rarity);
}

std::vector<std::shared_ptr<SkirtColorSkin>> SkinManager::GetAllSkirtColorSkinsSortedUnlockedFirst(
    Skin::Rarity rarity) const {
    return OfRarity(Sorted(allSkirtColorSkins, true), rarity);
}

std::vector<std::shared_ptr<CharacterDesignSkin>> SkinManager::GetAllCharacterSkinsSorted() const {
    return Sorted(allCharacterDesignSkins, false);
}

std::vector<std::shared_ptr<SkirtColorSkin>> SkinManager::GetAllSkirtColorSkinsSorted() const {
    return Sorted(allSkirtColorSkins, false);
}

int SkinManager::GetTotalAvailableSkins(Skin::Rarity rarity) const {
    int n = 0;
    for (auto& s : allSkirtColorSkins)
        if (s && s->rarity == rarity && !s->IsItemUnlocked()) ++n;
    for (auto& d : allCharacterDesignSkins)
        if (d && d->rarity == rarity && !d->IsItemUnlocked()) ++n;
    return n;
}

std::shared_ptr<Skin> SkinManager::GetRandomLockedSkin(
    const std::vector<Skin::Rarity>& rarities) const {
    // Both lists go into one pool, so the odds follow the number of skins and not the kind: with 6
    // skirts and 2 designs locked, a design comes up 2 times in 8.
    std::vector<std::shared_ptr<Skin>> candidates;
    auto wanted = [&](const Skin& s) {
        if (!rarities.empty() &&
            std::find(rarities.begin(), rarities.end(), s.rarity) == rarities.end())
            return false;
        return !s.IsItemUnlocked();
    };
    for (auto& s : allSkirtColorSkins)
        if (s && wanted(*s)) candidates.push_back(s);
    for (auto& d : allCharacterDesignSkins)
        if (d && wanted(*d)) candidates.push_back(d);
    if (candidates.empty()) return nullptr;
    // Relies on Range leaving out its upper end: 3 candidates give indices 0 to 2. The empty pool
    // has already returned above.
    return candidates[size_t(Random::Range(0, int(candidates.size())))];
}

bool SkinManager::TryActivatePresent(bool isFree) {
    auto skin = GetRandomLockedSkin({isFree ? Skin::Rarity::Cool : Skin::Rarity::Spicy});
    // With no locked skin of that rarity left, nothing is shown or logged and the caller learns it
    // from the result.
    if (!skin) return false;
    ActivatePresent(skin, isFree);
    return true;
}

// The skin must not be null, since it is read at once for the log. The present control and the
// canvas manager are both optional; whichever is missing is skipped.
void SkinManager::ActivatePresent(const std::shared_ptr<Skin>& skin, bool isFree) {
    EventLog::Write("present_offer", {{"free", isFree},
                                      {"kind", Skin::TypeName(skin->Type())},
                                      {"tag", skin->tag},
                                      {"rarity", Skin::RarityName(skin->rarity)}});
    if (PresentUnlockControl* box = presentUnlockControl.Get()) {
        box->gameObject()->SetActive(true);
        box->Initialize(skin, isFree);
    }
    UICanvasManager* ui = UICanvasManager::Instance();
    if (!ui) return;
    ui->SetActiveCanvas<PresentCanvas>();
    if (PresentCanvas* screen = ui->GetCanvasOfType<PresentCanvas>())
        screen->Initialize(isFree, skin);
}

PresentUnlockControl* SkinManager::GetPresentUnlockControl() const {
    return presentUnlockControl.Get();
}

int SkinManager::GetNumSkirtColorSkinsUnlocked() const {
    int unlocked = 0, total = 0;
    GetUnlockDetails(allSkirtColorSkins, unlocked, total);
    return unlocked;
}

std::vector<std::string> SkinManager::ValidateCatalogue(
    const std::vector<std::shared_ptr<SkirtColorSkin>>& skirts,
    const std::vector<std::shared_ptr<CharacterDesignSkin>>& designs) {
    std::vector<std::string> problems;
    auto check = [&](const auto& list, const char* prefix, const char* what) {
        // Counts down with the test before the decrement, so the unsigned index cannot wrap inside
        // the loop: a list of 3 gives 2, 1, 0.
        for (size_t i = list.size(); i-- > 0;) {
            if (!list[i]) {
                problems.push_back(std::string("Empty entry ") + std::to_string(i) + " in the " +
                                   what + " list");
                continue;
            }
            // Each clash is found from both sides: if entries 1 and 4 share a tag, one message
            // names 4 then 1 and a later one names 1 then 4.
            for (size_t j = 0; j < list.size(); ++j)
                if (j != i && list[j] && list[j]->tag == list[i]->tag)
                    problems.push_back(prefix + list[i]->tag + " | " + list[i]->name() + " | " +
                                       list[j]->name());
        }
    };
    // The lists are checked apart because stored keys carry the type name; a skirt and a design
    // may share a tag.
    check(designs, "Matching Character TAG!! ", "character design");
    check(skirts, "Matching Skirt TAG!! ", "skirt colour");
    for (auto& p : problems) Console::LogError(p);
    return problems;
}

void SkinManager::Reflect(FieldVisitor& v) {
    v.Field("allSkirtColorSkins", allSkirtColorSkins);
    v.Field("allCharacterDesignSkins", allCharacterDesignSkins);
    v.Field("presentUnlockControl", presentUnlockControl);
}

BILLOW_COMPONENT(SkinManager);

}  // namespace Game
