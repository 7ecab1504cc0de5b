/*
 * Runs one level from scene load to reload: picks what to play, spawns and colours it, moves
 * between game states and keeps the stored progress. Start launches a coroutine that waits for the
 * canvases, takes the level from GetLevelSpawn and opens a present or the special offer when one
 * is due. Update turns a valid tap into InGame, and SetGameState carries out state changes; a win
 * there advances the counters before the scene is loaded again. Progress lives in Settings as
 * Level and BonusLevel, whose sum is the slot in the schedule.
 */
#include "game/GameManager.h"

#include <algorithm>
#include <limits>

#include "ads/ADManager.h"
#include "ads/GameAnalyticsEventManager.h"
#include "engine/anim/Animator.h"
#include "engine/audio/Audio.h"
#include "engine/core/Console.h"
#include "engine/core/ContentError.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/input/Input.h"
#include "engine/io/Settings.h"
#include "engine/render/RenderSettings.h"
#include "game/LevelStreamer.h"
#include "game/MiscUtility.h"
#include "game/PlayerControl.h"
#include "game/SceneLoadManager.h"
#include "store/CurrencyManager.h"
#include "store/SkinManager.h"
#include "store/StoreDisplayControl.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/SpecialUnlockCanvas.h"
#include "ui/UICanvasManager.h"

namespace Game {
namespace {
using namespace Engine;

// Counters above this are taken for a damaged store: a player would need decades to get there,
// and the schedule's arithmetic must stay far from integer overflow.
constexpr int kMaxCounter = 1'000'000;
// How long a level change waits for an interstitial that said it was showing (real seconds).
constexpr float kInterstitialWaitLimit = 45.0f;

// Returns the stored counter forced into lo to hi, so a damaged store can't upset indexing or
// arithmetic. The store itself is left alone, and the warning comes once per key. With a range of
// 0 to 1,000,000, a stored -3 reads as 0.
int ReadCounter(const char* key, int lo, int hi) {
    const int stored = Settings::GetInt(key, 0);
    if (stored >= lo && stored <= hi) return stored;
    if (Console::FirstTime(std::string("counter:") + key))
        Console::LogWarning(std::string("Stored \"") + key + "\" is " + std::to_string(stored) +
                            ", outside " + std::to_string(lo) + " to " + std::to_string(hi) +
                            "; using " + std::to_string(std::clamp(stored, lo, hi)));
    return std::clamp(stored, lo, hi);
}

// Modulo that is never negative, for list indices.
size_t Wrap(int64_t value, size_t count) {
    // The % operator keeps the sign of the dividend, so the remainder is shifted up by n and
    // reduced again: -1 with 5 entries gives -1, then 4. The count must not be zero; callers test
    // for an empty list first.
    const int64_t n = int64_t(count);
    return size_t(((value % n) + n) % n);
}

// Searches scene by scene and root by root, children included, and returns the first player found,
// or null when there is none.
PlayerControl* FindPlayer() {
    for (Scene* s : SceneManager::AllScenes())
        for (auto& root : s->rootObjects())
            if (auto* p = root->GetComponentInChildren<PlayerControl>()) return p;
    return nullptr;
}
}  // namespace

// Reads the raw values instead of going through ReadCounter, so the event log shows what the store
// really holds, even when it is out of range. A LastSpecialLevelAsk of -1 means that nothing is
// stored for the offer yet.
nlohmann::json GameManager::StoredCounters() {
    return {{"Level", Settings::GetInt("Level", 0)},
            {"BonusLevel", Settings::GetInt("BonusLevel", 0)},
            {"WorldColorOn", Settings::GetInt("WorldColorOn", 0)},
            {"WorldColorCount", Settings::GetInt("WorldColorCount", 0)},
            {"LastSpecialLevelAsk", Settings::GetInt("LastSpecialLevelAsk", -1)},
            {"Coins", Settings::GetInt("Coins", 0)}};
}

// These strings go into the game_state and reload events. The switch has no default, so a compiler
// can point out an enumerator added without a name; Unknown covers values outside the enum.
const char* GameStateName(GameState state) {
    switch (state) {
        case GameState::PreGame:
            return "PreGame";
        case GameState::InGame:
            return "InGame";
        case GameState::EndGame:
            return "EndGame";
        case GameState::FailGame:
            return "FailGame";
        case GameState::Store:
            return "Store";
    }
    return "Unknown";
}

// Supplies the kind in the level_spawned event, except for a special level, which is labelled
// there directly.
const char* LevelDetailsName(LevelDetails details) {
    switch (details) {
        case LevelDetails::Normal:
            return "Normal";
        case LevelDetails::Present:
            return "Present";
        case LevelDetails::SpecialPresent:
            return "SpecialPresent";
        case LevelDetails::BonusLevel:
            return "BonusLevel";
        case LevelDetails::Tutorial:
            return "Tutorial";
    }
    return "Unknown";
}

// ---- counters ----

int GameManager::Level() {
    // Level is 0 until the tutorial is won; from 1 on it numbers the ordinary levels, bonuses not
    // counted.
    return ReadCounter("Level", 0, kMaxCounter);
}
void GameManager::SetLevel(int value) {
    // Clamping on write too means that a later read never has to warn about a value stored here.
    Settings::SetInt("Level", std::clamp(value, 0, kMaxCounter));
}
int GameManager::BonusLevel() {
    return ReadCounter("BonusLevel", 0, kMaxCounter);
}
void GameManager::SetBonusLevel(int value) {
    Settings::SetInt("BonusLevel", std::clamp(value, 0, kMaxCounter));
}
int GameManager::WorldColorsOn() {
    // Counts the worlds passed without wrapping; StartRoutine wraps it to the length of the colour
    // list.
    return ReadCounter("WorldColorOn", 0, kMaxCounter);
}
void GameManager::SetWorldColorsOn(int value) {
    Settings::SetInt("WorldColorOn", std::clamp(value, 0, kMaxCounter));
}
int GameManager::WorldColorCount() {
    return ReadCounter("WorldColorCount", 0, TotalWorldColorCount - 1);
}
void GameManager::SetWorldColorCount(int value) {
    // Reaching the total carries over: the count returns to 0 and WorldColorsOn goes up by one,
    // which moves ordinary levels to the next colours. If the total were 5, a win at count 4 would
    // store 0.
    if (value >= TotalWorldColorCount) {
        SetWorldColorsOn(WorldColorsOn() + 1);
        value = 0;
    }
    Settings::SetInt("WorldColorCount", std::max(value, 0));
}

// ---- schedule ----

std::vector<LevelDetails> GameManager::GetLevelDetailsForLevel(int64_t startLevel,
                                                               int64_t endLevel) {
    // Without a SkinManager both counts stay 0, so the schedule offers no presents; tutorial,
    // ordinary and bonus slots are unaffected.
    int spicy = 0, cool = 0;
    if (SkinManager* skins = SkinManager::Instance()) {
        spicy = skins->GetTotalAvailableSkins(Skin::Rarity::Spicy);
        cool = skins->GetTotalAvailableSkins(Skin::Rarity::Cool);
    }
    return GetLevelDetailsForLevel(startLevel, endLevel, spicy, cool,
                                   Settings::GetInt("LastPresentLevel", -1));
}

std::vector<LevelDetails> GameManager::GetLevelDetailsForLevel(int64_t startLevel, int64_t endLevel,
                                                               int spicyLeft, int coolLeft,
                                                               int lastPresentLevel) {
    std::vector<LevelDetails> out;
    // A reversed or wholly negative range gives an empty list, which callers have to handle. A
    // negative start with a valid end begins at slot 0.
    if (endLevel < 0 || endLevel < startLevel) return out;
    int64_t levels = 0, bonuses = 0;
    int64_t i = 0;
    // Slots before the first one asked for only advance the counters. After slot 0 every slot
    // adds one to exactly one counter and slot i sees levels + bonuses = i, so the counters at
    // `startLevel` follow in closed form (a long walk would be a stall on a large stored level).
    if (startLevel > 0) {
        // For startLevel 13, bonuses is 12 / 6 = 2 (slots 6 and 12) and levels is 1 + 12 - 2 = 11;
        // together they make 13 again.
        levels = 1;
        bonuses = (startLevel - 1) / 6;
        levels += (startLevel - 1) - bonuses;
        i = startLevel;
    }
    for (; i <= endLevel; ++i) {
        const int64_t c = levels + bonuses;
        // Bonuses fall on slots 6, 12, 18 and so on. Slot 0 divides by six as well, but the test
        // on levels below takes it first as the tutorial.
        const bool isBonus = c % 6 == 0;
        if (levels == 0) {
            out.push_back(LevelDetails::Tutorial);
            levels = 1;
            continue;
        }
        bool present = false, special = false;
        // A level numbered at or below the last present's gets none, so repeating that level
        // doesn't offer another.
        if (lastPresentLevel < levels) {
            // The early present falls on slot 3; after that only multiples of five from 10 on
            // qualify. Slot 10 is a special present while spicy skins remain, and an ordinary one
            // when only cool skins do. Slot 15 can only be ordinary. Each present lowers a local
            // count, so a long range stops offering them when the skins run out.
            if (c < 6 || c % 5 != 0) {
                if (c == 3 && coolLeft > 0) {
                    present = true;
                    --coolLeft;
                }
            } else if (c % 10 == 0 && spicyLeft > 0) {
                special = true;
                --spicyLeft;
            } else if (coolLeft > 0) {
                present = true;
                --coolLeft;
            }
        }
        if (isBonus) {
            // Exactly one counter goes up per slot, which the closed form above relies on.
            ++bonuses;
            out.push_back(LevelDetails::BonusLevel);
        } else {
            ++levels;
            out.push_back(special   ? LevelDetails::SpecialPresent
                          : present ? LevelDetails::Present
                                    : LevelDetails::Normal);
        }
    }
    return out;
}

std::shared_ptr<Prefab> GameManager::GetLevelSpawn() {
    // A special level comes first, then an override, then the schedule. Only the scheduled path
    // raises isBonusLevel_, which StartRoutine later reads to choose colours and the win reads to
    // choose the counter.
    if (specialLevelObject) return specialLevelObject;
    if (levelOverride) return levelOverride;
    const auto [level, bonus] = ScheduledLevel();
    if (bonus) isBonusLevel_ = true;
    return level ? LoadLevel(*level) : nullptr;
}

// The returned pointer refers to this object's own members, so it is valid only while the manager
// lives and its lists stay unchanged. It is null when the list needed is empty; the flag tells
// whether the slot is a bonus.
std::pair<const LevelReference*, bool> GameManager::ScheduledLevel() const {
    // After the first bonus, Level 6 and BonusLevel 1 give slot 7, an ordinary level taken from
    // allLevels at index 5. Both lists wrap round, so play goes on past their last entry.
    const int64_t slot = int64_t(Level()) + BonusLevel();
    auto details = GetLevelDetailsForLevel(slot, slot);
    const LevelDetails d = details.empty() ? LevelDetails::Normal : details[0];
    auto fromList = [](const std::vector<LevelReference>& list, int64_t index,
                       const char* what) -> const LevelReference* {
        if (list.empty()) {
            if (Console::FirstTime(std::string("levels:") + what))
                Console::LogError(std::string("GameManager: the list ") + what +
                                  " is empty; no level to spawn");
            return nullptr;
        }
        return &list[Wrap(index, list.size())];
    };
    if (d == LevelDetails::BonusLevel)
        return {fromList(allBonusLevels, BonusLevel(), "allBonusLevels"), true};
    if (d == LevelDetails::Tutorial) return {&tutorialLevelObject, false};
    return {fromList(allLevels, int64_t(Level()) - 1, "allLevels"), false};
}

std::shared_ptr<Prefab> GameManager::LoadLevel(const LevelReference& level) {
    // An empty reference is allowed and means that there is no level to play.
    if (level.empty()) return nullptr;
    try {
        auto prefab = level.Load();
        // The previous level is forgotten only once the new one has loaded, so a read that throws
        // leaves both its entry and lastLevelRead_ as they were. Loading the same path again
        // forgets nothing.
        if (!lastLevelRead_.empty() && lastLevelRead_ != level.path())
            AssetDatabase::Forget(lastLevelRead_);
        lastLevelRead_ = level.path();
        return prefab;
    } catch (const ContentError& e) {
        // The scene named an existing file; what is inside it is broken. This load plays no
        // level, and says why (once: the win before it may have tried to read it already).
        if (Console::FirstTime("level:" + level.path()))
            Console::LogError(std::string("GameManager: the level cannot be played: ") + e.what());
        return nullptr;
    }
}

// ---- lifecycle ----

void GameManager::Awake() {
    Time::SetTargetFrameRate(60);
    if (instance_ && instance_.Get() != this) {
        Console::LogError("Tried to create a second instance of this singleton!", this);
        // The duplicate leaves before instance_ is assigned, so the first manager stays the
        // registered one.
        Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
}

void GameManager::OnDestroy() {
    // A destroyed duplicate must not clear the live manager's registration.
    if (instance_.Get() == this) instance_.Reset();
    // Keeps a late advert close from reaching a manager that is gone.
    adClosed_.Disconnect();
}

void GameManager::Start() {
    // Every load begins before the run: the menus' music (it goes on unbroken from the last
    // screen of the previous level).
    Audio::PlayMusic("music_menu");
    // Spawning has to wait for the canvases, possibly over several frames, which Start itself
    // can't do.
    StartCoroutine(StartRoutine());
}

Routine GameManager::StartRoutine() {
    Scene* own = gameObject()->scene();
    // The canvas manager shows the start screens of the state it finds when it starts; what is
    // opened here (a present, the special offer) must come after that, or it is hidden again.
    co_await Wait::Until([own] {
        UICanvasManager* ui = UICanvasManager::Instance();
        return SceneManager::GetActiveScene() == own && ui && ui->HasAppliedFirstState();
    });

    // The slot and the special flag are taken once, ahead of the spawn, so the event and the
    // present check below both describe this load.
    const int64_t slot = int64_t(Level()) + BonusLevel();
    const bool special = specialLevelObject != nullptr;
    auto spawn = GetLevelSpawn();
    if (spawn) {
        GameObject* level = Instantiate(spawn);
        if (level->scene() != own && own) {
            // Instantiate puts a root into the active scene, which is this one; make sure.
            level->transform()->SetParent(nullptr);
        }
        spawnedLevel_ = level;
        levelPlay_ = level->GetName();
        // The streamer works from the player's transform, so without a player the level stays just
        // as it was instantiated.
        if (PlayerControl* player = FindPlayer())
            level->AddComponent<LevelStreamer>()->Begin(player->transform());
    }
    std::shared_ptr<WorldColors> world;
    size_t worldIndex = 0;
    // Colours follow the kind of level: special, bonus, or the world reached through wins. With
    // four worlds, a WorldColorsOn of 5 picks index 1. A null entry or an empty list leaves the
    // current colours in place.
    if (special) {
        world = specialLevelWorldColor;
    } else if (isBonusLevel_) {
        if (auto* ui = UICanvasManager::Instance())
            if (auto* inGame = ui->GetCanvasOfType<InGameCanvas>()) inGame->SetToBonus();
        world = bonusLevelWorldColor;
    } else if (!allWorldColors.empty()) {
        worldIndex = Wrap(WorldColorsOn(), allWorldColors.size());
        world = allWorldColors[worldIndex];
    }
    if (world) SetWorldColor(*world);

    auto details = GetLevelDetailsForLevel(slot, slot);
    const LevelDetails d = details.empty() ? LevelDetails::Normal : details[0];
    EventLog::Write("level_spawned",
                    {{"slot", slot},
                     {"kind", special ? "Special" : LevelDetailsName(d)},
                     {"template", spawn ? spawn->rootName() : ""},
                     {"name", levelPlay_},
                     {"world", world ? world->name() : ""},
                     {"worldIndex", special || isBonusLevel_ ? -1 : int64_t(worldIndex)},
                     {"level", Level()},
                     {"bonusLevel", BonusLevel()}});

    co_await Wait::Until([] { return UICanvasManager::Instance() != nullptr; });
    if (details.empty()) co_return;
    SkinManager* skins = SkinManager::Instance();
    if (d == LevelDetails::Present) {
        if (skins) skins->TryActivatePresent(true);
    } else if (d == LevelDetails::SpecialPresent) {
        // When the special present can't be activated, the ordinary one is tried instead, so the
        // slot isn't wasted.
        if (skins && !skins->TryActivatePresent(false)) skins->TryActivatePresent(true);
    } else {
        const int level = Level();
        // The offer is due at levels 6, 14, 28, 42 and so on. Storing the level before showing it
        // makes this a single offer: with 6 stored, level 14 asks and stores 14, and a retry of
        // level 14 finds 14 > 14 false.
        const bool due = level == 6 || (level >= 14 && level % 14 == 0);
        if (d != LevelDetails::BonusLevel && !specialLevelObject && due &&
            level > Settings::GetInt("LastSpecialLevelAsk", -1)) {
            Settings::SetInt("LastSpecialLevelAsk", level);
            SetSpecialUnlockActivationStatus(true);
        }
    }
}

// Each test can veto the tap: a scene still loading, another canvas in front, a state other than
// PreGame, or a pointer over the UI. The wait after a canvas change keeps the tap that closed a
// screen from also starting the run. A missing loader doesn't block.
bool GameManager::TapToStartHolds() const {
    if (SceneLoadManager* loader = SceneLoadManager::Instance())
        if (loader->currentTotalLoadProgress != 1.0f) return false;
    UICanvasManager* ui = UICanvasManager::Instance();
    if (!ui || !ui->IsCanvasActive<PreGameCanvas>()) return false;
    if (ui->TimeSinceLastCanvasChange() <= 0.5) return false;
    if (currentGameState_ != GameState::PreGame) return false;
    if (!Input::GetMouseButtonDown(0)) return false;
    return !MiscUtility::IsPointerOverUIObject();
}

void GameManager::Update() {
    if (TapToStartHolds()) SetGameState(GameState::InGame);
}

// Entering a state does its work on every call, even if the state is unchanged, so EndGame must be
// entered once per win or the counters advance again. The store display is shut before the new
// state is announced.
void GameManager::SetGameState(GameState state) {
    const GameState from = currentGameState_;
    if (from == GameState::Store && storeDisplayObject) storeDisplayObject->Deactivate();
    currentGameState_ = state;
    EventLog::Write("game_state", {{"state", GameStateName(state)},
                                   {"from", GameStateName(from)},
                                   {"level", Level()},
                                   {"bonusLevel", BonusLevel()}});
    // Listeners already see the new state but still the old counters: on a win, Level and
    // BonusLevel move only after this call.
    OnGameStateChanged.Invoke(state);
    CurrencyManager* currency = CurrencyManager::Instance();
    const int coinsThisLevel = currency ? currency->CoinsCollectedThisLevel() : 0;
    switch (state) {
        case GameState::InGame:
            Audio::PlayEffect("tap_start");
            Audio::PlayMusic("music_run");
            GameAnalyticsEventManager::StartLevel(Level());
            GameAnalyticsEventManager::StartLevel(levelPlay_);
            break;
        case GameState::EndGame: {
            Audio::PlayEffect("win");
            Audio::PlayMusic("music_menu");
            // Reported before the counters advance, so the number is that of the level just won.
            GameAnalyticsEventManager::WinLevel(Level());
            GameAnalyticsEventManager::WinLevel(levelPlay_);
            // Remembered for the event below, because the reset on the next line returns later
            // loads to the schedule.
            const bool wasSpecial = specialLevelObject != nullptr;
            specialLevelObject.reset();
            SetWorldColorCount(WorldColorCount() + 1);
            // One counter moves, so the slot advances by one. Winning the bonus at slot 6 takes
            // Level 6, BonusLevel 0 to Level 6, BonusLevel 1, which is slot 7.
            if (isBonusLevel_)
                SetBonusLevel(BonusLevel() + 1);
            else
                SetLevel(Level() + 1);
            // The win screen stays up a while: the next level is read now, not in the reload.
            if (!levelOverride)
                if (const LevelReference* next = ScheduledLevel().first) LoadLevel(*next);
            ++levelsFinished_;
            EventLog::Write("level_end", {{"result", "win"},
                                          {"template", levelPlay_},
                                          {"bonus", isBonusLevel_},
                                          {"special", wasSpecial},
                                          {"coins", coinsThisLevel},
                                          {"balance", currency ? currency->Coins() : 0},
                                          {"stored", StoredCounters()}});
            break;
        }
        // No progress counter moves here, so the next load finds the same slot.
        case GameState::FailGame:
            Audio::PlayEffect("fail");
            Audio::PlayMusic("music_menu");
            GameAnalyticsEventManager::FailLevel(Level());
            GameAnalyticsEventManager::FailLevel(levelPlay_);
            ++levelsFinished_;
            EventLog::Write("level_end", {{"result", "fail"},
                                          {"template", levelPlay_},
                                          {"bonus", isBonusLevel_},
                                          {"coins", coinsThisLevel},
                                          {"balance", currency ? currency->Coins() : 0},
                                          {"stored", StoredCounters()}});
            break;
        case GameState::Store:
            Audio::PlayMusic("music_menu");
            if (storeDisplayObject) {
                // The object is made active before Activate runs on it.
                storeDisplayObject->gameObject()->SetActive(true);
                storeDisplayObject->Activate();
            }
            break;
        case GameState::PreGame:
            Audio::PlayMusic("music_menu");
            break;
    }
}

// Reloads at once when there is no ad manager or no interstitial starts; otherwise the reload
// waits for the advert to close or for the time limit, whichever comes first.
void GameManager::RestartGame() {
    ADManager* ads = ADManager::Instance();
    if (!ads || !ads->OnInterstitialTrigger("default")) {
        ReloadLevel();
        return;
    }
    // The advert's close reloads; so does its failure to close within the limit, so a level
    // change never hangs on an advert that never reports back.
    adClosed_ = ads->InterstitialADClosed.Add([self = Ref<GameManager>(this)] {
        if (self) self->ReloadLevel();
    });
    // The reference is a parameter, not a capture: the coroutine frame keeps its parameters, while
    // the captures would die with the temporary lambda at the first suspension.
    StartCoroutine([](Ref<GameManager> self) -> Routine {
        co_await Wait::SecondsRealtime(kInterstitialWaitLimit);
        // The manager may have been destroyed, or the advert may have closed, during the wait;
        // either way there is nothing left to do.
        if (self && !self->hasRestared_) {
            Console::LogWarning("The interstitial did not close in time; reloading");
            self->ReloadLevel();
        }
    }(Ref<GameManager>(this)));
}

void GameManager::ReloadLevel() {
    // The advert's close and the time limit can both arrive here, and only the first may load the
    // scene.
    if (hasRestared_) return;
    hasRestared_ = true;
    adClosed_.Disconnect();
    EventLog::Write("reload", {{"state", GameStateName(currentGameState_)}, {"level", Level()}});
    SceneManager::LoadScene(0, LoadSceneMode::Single);
}

void GameManager::ActivateSpecialLevel() {
    // An empty or broken special level gives null, and GetLevelSpawn then goes on to its other
    // choices. The level has to be set before the reload is requested.
    specialLevelObject = LoadLevel(specialLevel);
    ReloadLevel();
}

// Shows or hides the special offer. The animator is updated even when there is no canvas manager,
// but the event is written only when there is one. Hiding returns to the pre-game and in-game
// canvases together.
void GameManager::SetSpecialUnlockActivationStatus(bool status) {
    if (specialUnlockRVAnimator) {
        specialUnlockRVAnimator->SetBool("Active", status);
        if (status) specialUnlockRVAnimator->gameObject()->SetActive(true);
    }
    UICanvasManager* ui = UICanvasManager::Instance();
    if (!ui) return;
    EventLog::Write("special_offer", {{"shown", status}, {"level", Level()}});
    if (status)
        ui->SetActiveCanvas<SpecialUnlockCanvas>();
    else
        ui->SetActiveCanvas<PreGameCanvas, InGameCanvas>();
}

// Instantiates the world's scenery, then writes its colours into shared materials and global
// render settings. Those writes affect everything using the same materials, and missing renderers
// or materials are skipped one by one.
void GameManager::SetWorldColor(const WorldColors& colors) {
    if (colors.worldDesignObject) Instantiate(colors.worldDesignObject);
    if (fogRenderer)
        if (auto m = fogRenderer->sharedMaterial()) m->SetColor("_Color", colors.fogColor);
    RenderSettings::fogColor = colors.fogColor;
    if (RenderSettings::skybox) {
        RenderSettings::skybox->SetColor("_SkyGradientTop", colors.skyColorTop);
        RenderSettings::skybox->SetColor("_SkyGradientBottom", colors.skyColorBottom);
    }
    if (levelSidesMaterial) levelSidesMaterial->SetColor("_BaseColor", colors.levelSidesColor);
    if (buildingTopMaterial) buildingTopMaterial->SetColor("_BaseColor", colors.buildingTopColor);
    for (auto& m : buildingSideMaterials)
        if (m) m->SetColor("_BaseColor", colors.buildingSideColor);
    if (buildingFaceMaterial) {
        if (colors.replaceBuildingFace) {
            buildingFaceMaterial->SetColor("_BaseColor", colors.buildingFaceColor);
            buildingFaceMaterial->SetTexture("_BaseMap", nullptr);
        } else {
            // White and the window texture are written back explicitly, because an earlier world
            // may have replaced both on this same material.
            buildingFaceMaterial->SetColor("_BaseColor", Color::White());
            buildingFaceMaterial->SetTexture("_BaseMap", basicBuildingWindows);
        }
    }
}

// levelOverride and specialLevelObject are not listed, so scene data doesn't set them through
// here; specialLevel is only the reference that ActivateSpecialLevel loads from.
void GameManager::Reflect(FieldVisitor& v) {
    v.Field("allWorldColors", allWorldColors);
    v.Field("tutorialLevelObject", tutorialLevelObject);
    v.Field("allLevels", allLevels);
    v.Field("allBonusLevels", allBonusLevels);
    v.Field("fogRenderer", fogRenderer);
    v.Field("levelSidesMaterial", levelSidesMaterial);
    v.Field("buildingFaceMaterial", buildingFaceMaterial);
    v.Field("buildingTopMaterial", buildingTopMaterial);
    v.Field("buildingSideMaterials", buildingSideMaterials);
    v.Field("basicBuildingWindows", basicBuildingWindows);
    v.Field("storeDisplayObject", storeDisplayObject);
    v.Field("specialUnlockRVAnimator", specialUnlockRVAnimator);
    v.Field("specialLevel", specialLevel);
    v.Field("specialLevelWorldColor", specialLevelWorldColor);
    v.Field("bonusLevelWorldColor", bonusLevelWorldColor);
}

BILLOW_COMPONENT(GameManager);

}  // namespace Game
