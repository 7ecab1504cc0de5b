/*
 * Separates the size that counts from the size that is seen. skirtSize_ changes in whole steps and
 * gives targetScale_, while scalerMultiplier_ follows over several physics steps. Engine callbacks
 * drive the motion, and the public methods let pick-ups, rails and the player report what
 * happened. Scene objects are held through Ref, which the code tests before use because they can
 * be destroyed first.
 */
#pragma once
// The girl's skirt: a trigger on the character model whose size (0 to 80 steps) grows with
// pick-ups and shrinks under cutters; a size below zero kills. It lifts the player on fans,
// flares in blow-up volumes and the finale, flutters more in the air, keeps the rail sliders
// in contact and wears the selected skirt colour.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace Engine {
class Collider;
class Material;
class ParticleSystem;
class Renderer;
class SphereCollider;
class CapsuleCollider;
class Transform;
}  // namespace Engine

namespace Game {

class PlayerControl;
class RailSliderControl;
class SkirtColorSkin;

class SkirtControl final : public Engine::Behaviour {
public:
    static constexpr int MinSkirtSize = 0;
    // At 80 steps the multiplier is 1 + 0.05 * 80 = 5.
    static constexpr int MaxSkirtSize = 80;

    struct ScalerInformation {
        Engine::Ref<Engine::Transform> transform;
        // Read from the transform in Start; scaling multiplies this value.
        Engine::Vector3 baseScale{1, 1, 1};
        void Reflect(Engine::FieldVisitor& v);
    };
    struct RotationInformation {
        Engine::Ref<Engine::Transform> transform;
        Engine::Vector3 rotationVector;
        Engine::Quaternion upRotation;
        Engine::Quaternion overrideUpRotation;
        Engine::Quaternion downRotation;
        // The angle in degrees between down and up, worked out in Start. An entry added later
        // keeps 0 and stays at its down rotation.
        float fromToRotationAngle = 0;
        float randomOffset = 0;
        void Reflect(Engine::FieldVisitor& v);
    };

    // Editor-set.
    std::vector<ScalerInformation> allSkirtScalers;
    // Not reflected: Start takes it from the marked object under the root.
    Engine::Ref<Engine::ParticleSystem> sparkleSystem;
    std::vector<RotationInformation> skirtRotationTransforms;
    bool manualUpdateSkin = false;
    float perlinMultipGround = 0.1f;
    float perlinMultipAir = 0.3f;
    float perlinSpeed = 1.5f;
    Engine::Ref<Engine::Renderer> rend;
    Engine::Ref<Engine::SphereCollider> sawCollider;
    std::vector<Engine::Ref<Engine::ParticleSystem>> ripSystem;
    // Takes precedence over the selected skin, whose changes are then not followed.
    std::shared_ptr<SkirtColorSkin> overrideSkirtColor;
    float stiffness = 1.0f;
    // The share of spring velocity lost in each physics step; 1 or more leaves none.
    float damping = 0.1f;
    float valueThreshold = 0.01f;
    float velocityThreshold = 0.01f;
    // Renderers that wear the skirt's colours with it: faces take the main colour, hems the
    // edge colour (the panels of a procedural skirt).
    std::vector<Engine::Ref<Engine::Renderer>> panelFaces;
    std::vector<Engine::Ref<Engine::Renderer>> panelHems;

    int SkirtSize() const { return skirtSize_; }
    void SetSkirtSize(int value);
    // The scale for the current step count, without any easing; ScalerMultiplier gives the one
    // shown now.
    float SizeMultiplier() const { return 1.0f + 0.05f * float(skirtSize_); }
    float ScalerMultiplier() const { return scalerMultiplier_; }
    void SetScalerMultiplier(float factor);
    float TargetScale() const { return targetScale_; }
    void SetTargetScale(float value);
    PlayerControl* Player() const { return player_.Get(); }
    int NumRailSlides() const { return int(railSlides_.size()); }
    int FansHitSinceLastLeftGround() const { return fansHit_; }
    bool BlowUp() const { return blowUp_; }
    bool Floating() const { return floating_; }
    float FlashValue() const { return flashVal_; }

    void IncrementSkirt(int amount);
    void SetFloatingStatus(bool status) { floating_ = status; }
    // Resets the count only. Fans already met stay in ignoreColliders_ and are not counted again.
    void ClearFans() { fansHit_ = 0; }
    void AddRailReference(RailSliderControl* slider);
    void AddRailSlider(RailSliderControl* slider);
    void RemoveRailSlider(RailSliderControl* slider);
    void UpdateSkirtColors(const std::shared_ptr<SkirtColorSkin>& color);

    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void FixedUpdate() override;
    void OnTriggerStay(Engine::Collider* other) override;
    void OnDestroy() override;
    void Reflect(Engine::FieldVisitor& v) override;

private:
    void UpdateCollider();
    void UpdateTilt();
    std::vector<Engine::ParticleSystem*> AllRipSystems();
    bool PlayerDead() const;

    float scalerMultiplier_ = 1.0f;
    // Selects easing instead of the spring in FixedUpdate.
    bool shrink_ = false;
    std::vector<Engine::Ref<Engine::ParticleSystem>> allRipSystems_;
    // Set even when no system was found, so the search is not repeated.
    bool ripCollected_ = false;
    int skirtSize_ = 0;
    Engine::Ref<PlayerControl> player_;
    float targetScale_ = 1.0f;
    float defaultRipRadius_ = 0.5f;
    Engine::Vector3 baseScale_{1, 1, 1};
    std::vector<Engine::Ref<Engine::Collider>> ignoreColliders_;
    int fansHit_ = 0;
    // 1 lifts the panels and 0 lets them hang.
    float rotationTarget_ = 0;
    // Keeps rising; the remainder by the number of rip systems picks the next one.
    int ripSystemOn_ = 0;
    std::vector<Engine::Ref<Engine::CapsuleCollider>> grindCollider_;
    bool blowUp_ = false;
    float blowUpTimer_ = 0;
    // The spring's velocity, carried from one physics step to the next.
    float skirtScaleMover_ = 0;
    Engine::RoutineHandle delayCheckResetTilt_;
    // Empty without a renderer, otherwise three entries that may be null.
    std::vector<std::shared_ptr<Engine::Material>> skirtMaterialReferences_;
    bool floating_ = false;
    float fanHitTimer_ = 0;
    // Set to 1 on growth and faded in Update.
    float flashVal_ = 0;
    float baseColliderRadius_ = 0.5f;
    std::vector<Engine::Ref<RailSliderControl>> railSlides_;
    // Stays empty when the colour is fixed or set by hand.
    Engine::ScopedConnection skinConnection_;
};

}  // namespace Game
