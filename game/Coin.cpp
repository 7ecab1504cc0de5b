/*
 * Flies a screen coin to the counter and then retires it. A launched coin first drifts on its
 * random burst until that has nearly died out, then homes in with growing speed; one that was not
 * launched homes in at full speed from the start. Arrival nudges the counter and returns the coin
 * to its reusable state.
 */
#include "game/Coin.h"

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Reflection.h"
#include "engine/core/Time.h"
#include "engine/core/TypeRegistry.h"
#include "engine/render/Screen.h"
#include "ui/ConstantCanvas.h"

namespace Game {
using namespace Engine;

void Coin::Start() {
    OnObjectSpawn();
}

void Coin::OnObjectSpawn() {
    transform()->SetLocalScale(startingScale);
    claimed = false;
    // Start also comes through here, possibly after Launch, so a launched coin keeps the zero
    // speed it accelerates from.
    if (!isLaunched) speed = float(Screen::height()) * 2.0f;
    if (!target_)
        if (ConstantCanvas* counter = ConstantCanvas::Instance())
            target_ = counter->CoinTargetTransform();
}

void Coin::Launch() {
    speed = 0;
    isLaunched = true;
    Vector3 u;
    // Draws again until the point lies inside the unit sphere, so no direction is favoured as the
    // corners of a cube would be.
    do {
        u = {Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
    } while (u.SqrMagnitude() > 1.0f);
    // Scales the burst with the screen: 4500 pixels per second at a width of 1080, 2250 at 540.
    const float k = 4500.0f * float(Screen::width()) / 1080.0f;
    additionalMovementVector = {u.x * k, u.y * k, 0};
}

void Coin::Update() {
    const float dt = Time::deltaTime();
    if (additionalMovementVector.Magnitude() >= 0.5f) {
        transform()->SetPosition(transform()->position() + additionalMovementVector * dt);
        // At 60 frames per second about 87% of the burst survives each frame.
        additionalMovementVector =
            Vector3::Lerp(additionalMovementVector, Vector3::Zero(), Mathf::Clamp01(dt * 8.0f));
        return;
    }
    if (!target_) return;
    speed = Mathf::Lerp(speed, float(Screen::height()) * 2.0f, dt * 4.0f);
    const Vector3 goal = target_->position();
    const Vector3 p = Vector3::MoveTowards(transform()->position(), goal, speed * dt);
    transform()->SetPosition(p);
    // MoveTowards stops on the goal instead of overshooting, so this test cannot be jumped over.
    if (Vector3::Distance(p, goal) < 0.05f) {
        claimed = true;
        Remove();
    }
}

void Coin::Remove() {
    if (ConstantCanvas* counter = ConstantCanvas::Instance()) counter->TryVibeCoin();
    // Cleared because a deactivated coin may be used again, and a stale flag would make it start
    // from rest.
    isLaunched = false;
    additionalMovementVector = {};
    if (deactivateOnDestroy)
        gameObject()->SetActive(false);
    else
        Object::Destroy(gameObject());
}

void Coin::Reflect(FieldVisitor& v) {
    v.Field("speed", speed);
    v.Field("deactivateOnDestroy", deactivateOnDestroy);
    v.Field("startingScale", startingScale);
    v.Field("targetScale", targetScale);
}

BILLOW_COMPONENT(Coin);

}  // namespace Game
