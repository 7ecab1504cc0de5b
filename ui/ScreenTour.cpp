/*
 * Runs one long routine that brings up the screens in a fixed order and saves a picture of each.
 * The nested `shot` routine does the waiting, saving and logging, and Run awaits it before
 * touching the next screen, so a picture can't catch a later one. Screens are reached by calling
 * the managers and canvases directly, not by taps. The order of the steps in Run must match
 * kShots, because names are taken by position.
 */
#include "ui/ScreenTour.h"

#include <filesystem>
#include <memory>

#include "engine/core/Application.h"
#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Toggle.h"
#include "game/GameManager.h"
#include "game/SceneLoadManager.h"
#include "store/CurrencyManager.h"
#include "store/PresentCanvas.h"
#include "store/SkinManager.h"
#include "store/StoreCanvasControl.h"
#include "ui/InGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/RateMeCanvasControl.h"
#include "ui/UICanvasManager.h"

namespace Game {
using namespace Engine;

// Adding, removing or moving a shot in Run needs the same change here; a missing entry would make
// `shot` read past the end.
const char* const ScreenTour::kShots[] = {"01-start",
                                          "02-store-skirts-cool",
                                          "03-store-skirts-spicy",
                                          "04-store-styles-cool",
                                          "05-store-styles-spicy",
                                          "06-present-free",
                                          "07-present-special",
                                          "08-special-level",
                                          "09-rate-me",
                                          "10-in-game",
                                          "11-fail",
                                          "12-win"};
const int ScreenTour::kShotCount = int(std::size(kShots));

void ScreenTour::Start(std::string folder) {
    Routines::Start(Run(std::move(folder)));
}

Routine ScreenTour::Run(std::string folder) {
    // With an error code, a failure to create the folder doesn't throw out of the routine.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // `shot` captures this and `folder` by reference; both live in Run's frame, which outlasts
    // each shot because each is awaited.
    int index = 0;
    // Waits for the screens to arrive and settle (entrances take 0.45 s), then saves
    // the next shot and waits until it is written.
    auto shot = [&]() -> Routine {
        co_await Wait::SecondsRealtime(1.0f);
        const std::string name = kShots[index++];
        const std::string path = folder + "/" + name + ".png";
        // -1 while pending, then 0 for failed or 1 for saved. It is shared with the callback so
        // that it lives as long as either side needs it.
        auto done = std::make_shared<int>(-1);
        RenderSystem::Instance().RequestScreenshot(path, [done](bool ok) { *done = ok; });
        // Named, not a temporary of the co_await: GCC 12 destroys a lambda temporary there twice,
        // and this one holds a shared_ptr (its count went wrong and the int was freed early).
        auto written = Wait::Until([done] { return *done >= 0; });
        co_await written;
        // A failed shot is logged with ok false and the tour goes on.
        EventLog::Write("screen_tour_shot", {{"name", name}, {"file", path}, {"ok", *done == 1}});
    };
    auto ui = [] { return UICanvasManager::Instance(); };
    // The steps below use these managers without null checks, so all of them must exist before the
    // tour begins.
    co_await Wait::Until([&] {
        return !SceneLoadManager::Instance() && GameManager::Instance() && ui() &&
               ui()->IsCanvasActive<PreGameCanvas>() && SkinManager::Instance() &&
               CurrencyManager::Instance();
    });
    GameManager* gm = GameManager::Instance();
    CurrencyManager::Instance()->IncrementCoin(2400);  // the unlock reads as available
    co_await shot();

    ui()->ActivateStore();
    co_await shot();
    auto* store = ui()->GetCanvasOfType<StoreCanvasControl>();
    if (store && store->rareToggle) store->rareToggle->SetIsOn(true);
    co_await shot();
    if (store) store->SetStorePage(1);
    co_await shot();
    // Set again after the page change, so that shot 05 shows the rare tab of the second page.
    if (store && store->rareToggle) store->rareToggle->SetIsOn(true);
    co_await shot();
    ui()->DeactivateStore();
    co_await Wait::SecondsRealtime(0.5f);

    // Free first, to match shots 06 and 07.
    for (bool free : {true, false}) {
        SkinManager::Instance()->TryActivatePresent(free);
        co_await shot();
        if (auto* p = ui()->GetCanvasOfType<PresentCanvas>()) p->OnNoThanksPressed();
        co_await Wait::SecondsRealtime(0.6f);
    }
    gm->SetSpecialUnlockActivationStatus(true);
    co_await shot();
    gm->SetSpecialUnlockActivationStatus(false);
    co_await Wait::SecondsRealtime(0.4f);
    // Set on the canvas manager without a change of game state, so no state change will bring the
    // start screens back; the call after the shot does it by hand.
    ui()->SetActiveCanvas<RateMeCanvasControl>();
    co_await shot();
    ui()->SetActiveCanvas<PreGameCanvas, InGameCanvas>();
    co_await Wait::SecondsRealtime(0.6f);

    gm->SetGameState(GameState::InGame);
    co_await shot();
    gm->SetGameState(GameState::FailGame);
    co_await shot();
    // Set before the state changes, so the win screen has an amount to count from the moment it
    // opens.
    CurrencyManager::Instance()->SetCoinsCollectedThisLevel(86);
    gm->SetGameState(GameState::EndGame);
    // With the second inside `shot`, the picture is taken about 3 s after the win screen opens.
    co_await Wait::SecondsRealtime(2.0f);  // the total counts up
    co_await shot();
    Console::Log("Screen tour: " + std::to_string(index) + " shots in " + folder);
    Engine::Application::Quit();
}

}  // namespace Game
