#pragma once
// The spine of one play of a level: the game state, the progress counters in stored settings,
// the level schedule, spawning the level, painting the world, and the reload that ends every
// level.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/data/Prefab.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "game/LevelReference.h"
#include "game/WorldColors.h"

namespace Engine {
class Animator;
class Routine;
}  // namespace Engine

namespace Game {

class StoreDisplayControl;

enum class GameState { PreGame = 0, InGame = 1, EndGame = 2, FailGame = 3, Store = 4 };
enum class LevelDetails {
    Normal = 0,
    Present = 1,
    SpecialPresent = 2,
    BonusLevel = 3,
    Tutorial = 4
};

const char* GameStateName(GameState state);
const char* LevelDetailsName(LevelDetails details);

class GameManager final : public Engine::Behaviour {
public:
    static constexpr int TotalWorldColorCount = 7;

    static GameManager* Instance() { return instance_.Get(); }

    Engine::Event<GameState> OnGameStateChanged;

    // Editor-set content.
    std::vector<std::shared_ptr<WorldColors>> allWorldColors;
    // Levels are read when they are spawned (see LevelReference).
    LevelReference tutorialLevelObject;
    std::vector<LevelReference> allLevels;
    std::vector<LevelReference> allBonusLevels;
    Engine::Ref<Engine::Renderer> fogRenderer;
    std::shared_ptr<Engine::Material> levelSidesMaterial;
    std::shared_ptr<Engine::Material> buildingFaceMaterial;
    std::shared_ptr<Engine::Material> buildingTopMaterial;
    std::vector<std::shared_ptr<Engine::Material>> buildingSideMaterials;
    std::shared_ptr<Engine::Texture> basicBuildingWindows;
    Engine::Ref<StoreDisplayControl> storeDisplayObject;
    Engine::Ref<Engine::Animator> specialUnlockRVAnimator;
    LevelReference specialLevel;
    std::shared_ptr<WorldColors> specialLevelWorldColor;
    std::shared_ptr<WorldColors> bonusLevelWorldColor;

    // A level that replaces the scheduled one; static, so it survives the reload.
    static inline std::shared_ptr<Engine::Prefab> specialLevelObject;
    // A level played in every load instead of the scheduled one (--level, for testing levels);
    // the schedule, the counters and the world colours go on as they would.
    static inline std::shared_ptr<Engine::Prefab> levelOverride;

    GameState CurrentGameState() const { return currentGameState_; }
    void SetCurrentGameState(GameState state) { currentGameState_ = state; }
    const std::vector<std::shared_ptr<WorldColors>>& AllWorldColors() const {
        return allWorldColors;
    }

    // Progress counters, read from and written to stored settings on every access. Values
    // read back are kept in range (a hand-edited store must not index outside a list).
    static int Level();
    static void SetLevel(int value);
    static int BonusLevel();
    static void SetBonusLevel(int value);
    static int WorldColorsOn();
    static void SetWorldColorsOn(int value);
    static int WorldColorCount();
    // Seven wins in a world move play to the next world.
    static void SetWorldColorCount(int value);

    // One entry per slot from startLevel to endLevel inclusive.
    static std::vector<LevelDetails> GetLevelDetailsForLevel(int64_t startLevel, int64_t endLevel);
    // The same, with the counts of locked skins given (the skin manager's answers).
    static std::vector<LevelDetails> GetLevelDetailsForLevel(int64_t startLevel, int64_t endLevel,
                                                             int spicyLeft, int coolLeft,
                                                             int lastPresentLevel);
    // The level this load plays; null (with the error reported) when there is none or its file
    // is broken.
    std::shared_ptr<Engine::Prefab> GetLevelSpawn();

    void SetGameState(GameState state);
    void RestartGame();
    void ReloadLevel();
    void ActivateSpecialLevel();
    void SetSpecialUnlockActivationStatus(bool status);

    bool IsBonusLevel() const { return isBonusLevel_; }
    const std::string& LevelPlay() const { return levelPlay_; }
    Engine::GameObject* SpawnedLevel() const { return spawnedLevel_.Get(); }
    // True while a reload was asked for in this load.
    bool HasRestarted() const { return hasRestared_; }
    // Levels that ended (won or failed) in this process.
    static int64_t LevelsFinished() { return levelsFinished_; }
    // The stored progress counters and the balance, as they are in stored settings now.
    static nlohmann::json StoredCounters();

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    Engine::Routine StartRoutine();
    void SetWorldColor(const WorldColors& colors);
    bool TapToStartHolds() const;
    static std::shared_ptr<Engine::Prefab> LoadLevel(const LevelReference& level);
    // The level the schedule gives the stored counters (null when its list is empty), and
    // whether it is a bonus level.
    std::pair<const LevelReference*, bool> ScheduledLevel() const;

    static inline Engine::Ref<GameManager> instance_;
    static inline int64_t levelsFinished_ = 0;
    // The level file read last. It stays among the loaded assets, so a retry spawns it again
    // without reading it, until another level is read.
    static inline std::string lastLevelRead_;
    GameState currentGameState_ = GameState::PreGame;
    bool hasRestared_ = false;
    std::string levelPlay_;
    bool isBonusLevel_ = false;
    Engine::Ref<Engine::GameObject> spawnedLevel_;
    Engine::Connection adClosed_;
};

}  // namespace Game
