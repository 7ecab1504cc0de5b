/*
 * Shows the loader's progress on a slider, either the scene's own or one built in Awake. Start
 * empties the bar, and Update moves the displayed value towards the loader's total until it
 * reaches 1, then asks for the start-up scene to be unloaded and destroys its own object.
 */
#include "game/LoadScreenControl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Reflection.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIFactory.h"
#include "game/SceneLoadManager.h"
#include "ui/UIStyle.h"

namespace Game {
using namespace Engine;

void LoadScreenControl::Awake() {
    if (!fillBarImage) BuildScreen();
}

// The scene may name its own slider; without one the screen draws the game's loading card.
void LoadScreenControl::BuildScreen() {
    Canvas* canvas = UIStyle::CreateCanvasUnder(transform(), "Loading Canvas", 100);
    Transform* root = canvas->transform();
    auto* bg = UIFactory::CreateImage(root, "Background", {0, 0}, {1080, 1920},
                                      Color(1.0f, 0.78f, 0.86f, 1));
    UIFactory::Stretch(bg->rectTransform());
    UIStyle::CreateLabel(root, "Title", {0, 260}, {1000, 220}, "Billow", 200, Color::White());
    UIStyle::CreateLabel(root, "Tagline", {0, 90}, {1000, 100}, "twirl, float, fly", 64,
                         UIStyle::Shade(UIStyle::Accent(), 0.8f));
    // The frame shares the slider's centre and is larger, leaving a border of 30 units at the
    // sides and 23 above and below.
    UIStyle::CreatePanel(root, "Bar Frame", {0, -420}, {760, 90}, Color::White());
    Slider* slider =
        UIFactory::CreateSlider(root, "Loading Bar", {0, -420}, {700, 44}, 0, 1, 0,
                                Color(1.0f, 0.88f, 0.92f, 1), UIStyle::Accent(), Color(0, 0, 0, 0));
    // The bar only displays progress, so the player must not be able to drag it.
    slider->SetInteractable(false);
    fillBarImage = slider;
}

void LoadScreenControl::Start() {
    currentDisplayProgress = 0.0f;
    targetDisplayProgress = 0.0f;
    SetBarPosition(0.0f);
}

void LoadScreenControl::SetBarPosition(float progress) {
    if (fillBarImage) fillBarImage->SetValueWithoutNotify(progress);
}

void LoadScreenControl::Update() {
    if (unloading_) return;
    // Without a loader instance the last target stays in force.
    if (SceneLoadManager* loader = SceneLoadManager::Instance())
        targetDisplayProgress = loader->currentTotalLoadProgress;
    if (currentDisplayProgress == targetDisplayProgress) return;
    // At 60 frames per second a step is at most about 0.033, so even an instant load takes half a
    // second to fill the bar. The value lands exactly on the target, which lets the equality test
    // above end the work.
    currentDisplayProgress =
        Mathf::MoveTowards(currentDisplayProgress, targetDisplayProgress, Time::deltaTime() * 2.0f);
    SetBarPosition(currentDisplayProgress);
    if (currentDisplayProgress >= 1.0f) {
        // Set before the unload is requested, so further updates return early and cannot request
        // it again.
        unloading_ = true;
        if (Scene* startup = SceneManager::GetSceneByBuildIndex(0))
            SceneManager::UnloadSceneAsync(startup->name());
        Object::Destroy(gameObject());
    }
}

void LoadScreenControl::Reflect(FieldVisitor& v) {
    v.Field("fillBarImage", fillBarImage);
}

BILLOW_COMPONENT(LoadScreenControl);

}  // namespace Game
