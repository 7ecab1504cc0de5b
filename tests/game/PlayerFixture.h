#pragma once
// The shipped girl under a player built the way the game scene builds it, on a stretch of
// ground, with a coin balance; frames run on the manual clock.

#include <string>

#include "GameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Prefab.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Screen.h"
#include "game/CharacterGraphicSpawner.h"
#include "game/PlayerControl.h"
#include "game/SkirtControl.h"
#include "store/CurrencyManager.h"

namespace BillowTest {

class PlayerFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Engine::AssetDatabase::SetRoot(BILLOW_SOURCE_DIR "/content");
        Engine::Physics::LoadLayerSettings(BILLOW_SOURCE_DIR
                                           "/content/physics/LayerCollisionMatrix.json");
        Engine::Screen::SetResolution(1080, 1920);
        auto* ground = Engine::GameObject::Create("Ground");
        ground->SetLayer(9);
        ground->transform()->SetPosition({0, -0.5f, 50});
        ground->AddComponent<Engine::BoxCollider>()->SetSize({10, 1, 200});
        currency = Engine::GameObject::Create("Coins")->AddComponent<Game::CurrencyManager>();

        auto* go = Engine::GameObject::Create("Player");
        go->SetLayer(3);
        auto* rb = go->AddComponent<Engine::Rigidbody>();
        rb->SetFreezeRotation(true);
        auto* capsule = go->AddComponent<Engine::CapsuleCollider>();
        capsule->SetRadius(0.3f);
        capsule->SetHeight(1.6f);
        capsule->SetCenter({0, 0.8f, 0});
        collider = capsule;
        auto* graphics = Engine::GameObject::Create("Graphics", go->transform());
        auto* spawner = graphics->AddComponent<Game::CharacterGraphicSpawner>();
        spawner->defaultPlayerModel =
            Engine::AssetDatabase::Load<Engine::Prefab>("prefabs/Girl.prefab.json");
        // The player's fields are set before its Awake, as a scene file would set them.
        auto component = std::make_unique<Game::PlayerControl>();
        component->rigidbody = rb;
        component->spawner = spawner;
        component->runwayWidth = 4.0f;
        player = static_cast<Game::PlayerControl*>(go->AddComponentInstance(std::move(component)));
        RunFrames(3);  // the spawner dresses her, the skirt takes its first frame
        skirt = player->Skirt();
    }
    void TearDown() override {
        Engine::Screen::Reset();
        Engine::Physics::ResetLayerSettings();
        GameFixture::TearDown();
        Engine::AssetDatabase::Reset();
        Engine::AssetDatabase::SetRoot("");
    }
    Game::PlayerControl* player = nullptr;
    Game::SkirtControl* skirt = nullptr;
    Game::CurrencyManager* currency = nullptr;
    Engine::Collider* collider = nullptr;
};

}  // namespace BillowTest
