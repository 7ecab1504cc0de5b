#include "game/AutoPlayer.h"

#include <algorithm>
#include <cmath>

#include "ads/ADManager.h"
#include "ads/RewardedADButton.h"
#include "engine/anim/Animator.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/io/Application.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/BlowFanControl.h"
#include "game/CollectableGem.h"
#include "game/CollectableSkirt.h"
#include "game/DamageGameplayElement.h"
#include "game/GameManager.h"
#include "game/PlayerControl.h"
#include "game/SceneLoadManager.h"
#include "game/SkirtControl.h"
#include "platform/WebViewAdOverlay.h"
#include "platform/ads/AdOverlay.h"
#include "ui/EndGameCanvas.h"
#include "ui/FailGameCanvas.h"
#include "ui/PreGameCanvas.h"
#include "ui/SpecialUnlockCanvas.h"
#include "ui/UICanvasManager.h"

// The privacy notice is drawn by the platform layer when it is part of the build.
#if __has_include("platform/PrivacyPopup.h")
#include "platform/PrivacyPopup.h"
#define BILLOW_HAS_PRIVACY_POPUP 1
#endif

namespace Game {
using namespace Engine;

namespace {
constexpr float kBodyRadius = 0.35f;

struct Extent {
    Vector3 center, half;
};

bool ColliderExtent(Collider* c, Extent& e) {
    const Vector3 s = c->transform()->lossyScale();
    if (auto* box = dynamic_cast<BoxCollider*>(c)) {
        e.center = c->transform()->TransformPoint(box->center());
        e.half = Vector3::Scale(box->size(), s) * 0.5f;
        e.half = {std::fabs(e.half.x), std::fabs(e.half.y), std::fabs(e.half.z)};
        return true;
    }
    if (auto* sphere = dynamic_cast<SphereCollider*>(c)) {
        const float r =
            sphere->radius() * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        e.center = c->transform()->TransformPoint(sphere->center());
        e.half = {r, r, r};
        return true;
    }
    return false;
}

PlayerControl* FindPlayer() {
    for (Scene* s : SceneManager::AllScenes())
        for (auto& root : s->rootObjects())
            if (!root->IsDestroying())
                if (auto* p = root->GetComponentInChildren<PlayerControl>()) return p;
    return nullptr;
}

bool SolidAt(const std::vector<std::pair<float, float>>& solid, float z) {
    for (auto& [a, b] : solid)
        if (z >= a && z <= b) return true;
    return false;
}
}  // namespace

std::vector<AutoPlayer::Feature> AutoPlayer::Scan(GameObject* level,
                                                  std::vector<std::pair<float, float>>& solid) {
    std::vector<Feature> out;
    solid.clear();
    if (!level) return out;
    for (Collider* c : level->GetComponentsInChildren<Collider>(true)) {
        GameObject* go = c->gameObject();
        Extent e;
        if (!ColliderExtent(c, e)) continue;
        Feature f{};
        f.x = e.center.x;
        f.halfWidth = e.half.x;
        f.zMin = e.center.z - e.half.z;
        f.zMax = e.center.z + e.half.z;
        f.object = go;
        const int layer = go->layer();
        if (layer == 9) {
            solid.emplace_back(f.zMin, f.zMax);
            continue;
        }
        if (go->GetComponent<CollectableGem>()) {
            f.kind = Feature::Kind::Gem;
        } else if (auto* piece = go->GetComponent<CollectableSkirt>()) {
            f.kind = Feature::Kind::Piece;
            f.value = float(piece->value);
        } else if (layer == 6) {
            f.kind = Feature::Kind::Cutter;
        } else if (go->GetComponent<DamageGameplayElement>() ||
                   go->GetComponent<BlowFanControl>()) {
            f.kind = Feature::Kind::Hazard;
            if (go->GetComponent<DamageGameplayElement>() && e.center.y > 1.5f) {
                // A pendulum's bob: it sweeps forward and back through its lane.
                f.zMin -= 2.8f;
                f.zMax += 2.8f;
            }
        } else if (layer == 8) {
            f.kind = Feature::Kind::Fan;
        } else if (layer == 13) {
            f.kind = Feature::Kind::Rail;
        } else {
            continue;
        }
        out.push_back(f);
    }
    return out;
}

float AutoPlayer::ChooseTarget(const std::vector<Feature>& features, float z, float currentX,
                               float skirtRadius, int skirtSize, float halfRunway,
                               const std::vector<std::pair<float, float>>& solid, float previous) {
    // A path through the next stretch of track, found by dynamic programming over a grid of
    // lateral positions (columns) and slices along z: each cell costs what meeting the things
    // there would cost (saws and hazards) or pays what she would pick up; from one slice to
    // the next she can move only so far sideways. The first steps of the cheapest path are
    // where she steers now, so things are dodged in the order they come and never crossed.
    constexpr int kColumns = 27;
    constexpr int kSlices = 26;
    constexpr float kSlice = 0.55f;
    constexpr int kMaxShift = 3;  // columns per slice: about 1.1 units per 0.55 forward
    const float step = 2.0f * halfRunway / float(kColumns - 1);
    auto columnX = [&](int c) { return -halfRunway + step * float(c); };
    const bool small = skirtSize < 15;

    // This runs every frame over a whole level's features: those that are gone or out of
    // reach of the stretch are set aside once here rather than met again in every slice, and
    // what does not depend on the slice is worked out once. The order stays the level's, so
    // the costs add up as they would over the whole list.
    struct Near {
        const Feature* f;
        float zr;     // how far along z it counts
        bool needed;  // a fan before a gap: the only way over it
    };
    static thread_local std::vector<Near> near;
    near.clear();
    const float zFirst = z, zLast = z + kSlice * float(kSlices - 1);
    for (const Feature& f : features) {
        if (!f.object) continue;
        const bool skirtThing = f.kind != Feature::Kind::Hazard && f.kind != Feature::Kind::Rail;
        const bool danger = f.kind == Feature::Kind::Cutter || f.kind == Feature::Kind::Hazard;
        // Her body follows the steering about 0.15 s late (over a unit of track), so a
        // danger is kept clear of for that much longer on both sides.
        const float zr =
            (skirtThing ? skirtRadius + 0.15f : kBodyRadius + 0.2f) + (danger ? 1.0f : 0.0f);
        if (zLast < f.zMin - zr || zFirst > f.zMax + zr) continue;
        bool needed = false;
        if (f.kind == Feature::Kind::Fan)
            for (float d = 0; d < 9.0f && !needed; d += 0.5f) needed = !SolidAt(solid, f.zMax + d);
        near.push_back({&f, zr, needed});
    }

    float cost[kSlices][kColumns] = {};
    for (int i = 0; i < kSlices; ++i) {
        const float zs = z + kSlice * float(i);
        const bool ground = SolidAt(solid, zs);
        for (int c = 0; c < kColumns; ++c) cost[i][c] = 0.02f * std::fabs(columnX(c));
        for (const Near& n : near) {
            const Feature& f = *n.f;
            if (zs < f.zMin - n.zr || zs > f.zMax + n.zr) continue;
            for (int c = 0; c < kColumns; ++c) {
                const float dx = std::fabs(columnX(c) - f.x);
                float& k = cost[i][c];
                switch (f.kind) {
                    case Feature::Kind::Gem:
                        if (dx < f.halfWidth + skirtRadius * 0.8f) k -= 1.0f;
                        break;
                    case Feature::Kind::Piece:
                        if (dx < f.halfWidth + skirtRadius * 0.8f)
                            k -= (small ? 4.0f : 2.0f) + f.value * 0.3f;
                        break;
                    case Feature::Kind::Cutter: {
                        const float core = f.halfWidth + kBodyRadius + 0.35f;
                        const float reach = f.halfWidth + skirtRadius + 0.3f;
                        if (dx < core)
                            k += 1000.0f;
                        else if (dx < reach)
                            k += (reach - dx) * (small ? 60.0f : 12.0f);
                        break;
                    }
                    case Feature::Kind::Hazard:
                        if (dx < f.halfWidth + kBodyRadius + 0.3f) k += 400.0f;
                        break;
                    case Feature::Kind::Fan:
                        if (dx < f.halfWidth + skirtRadius * 0.6f) k -= n.needed ? 200.0f : 0.5f;
                        break;
                    case Feature::Kind::Rail:
                        break;
                }
            }
        }
        if (!ground) {
            // Over a gap only rails carry her: off their middle is a fall.
            float sum = 0;
            int n = 0;
            for (const Near& r : near)
                if (const Feature& f = *r.f;
                    f.kind == Feature::Kind::Rail && zs >= f.zMin && zs <= f.zMax) {
                    sum += f.x;
                    ++n;
                }
            if (n > 0)
                for (int c = 0; c < kColumns; ++c)
                    cost[i][c] += 300.0f * std::fabs(columnX(c) - sum / float(n));
        }
    }
    // Best cost from each cell to the end of the stretch, from the far end back.
    float best[kSlices][kColumns];
    for (int c = 0; c < kColumns; ++c) best[kSlices - 1][c] = cost[kSlices - 1][c];
    for (int i = kSlices - 2; i >= 0; --i)
        for (int c = 0; c < kColumns; ++c) {
            float m = 1e30f;
            for (int d = -kMaxShift; d <= kMaxShift; ++d) {
                const int n = c + d;
                if (n < 0 || n >= kColumns) continue;
                m = std::min(m, best[i + 1][n] + 0.05f * float(std::abs(d)));
            }
            best[i][c] = cost[i][c] + m;
        }
    // Walk the path from where she is; the target is two slices ahead on it.
    int c = int(std::lround((currentX + halfRunway) / step));
    c = std::clamp(c, 0, kColumns - 1);
    const int prevColumn =
        std::clamp(int(std::lround((previous + halfRunway) / step)), 0, kColumns - 1);
    for (int i = 1; i <= 2; ++i) {
        int pick = c;
        float m = 1e30f;
        for (int d = -kMaxShift; d <= kMaxShift; ++d) {
            const int n = c + d;
            if (n < 0 || n >= kColumns) continue;
            // Ties keep the previous aim, so she does not wobble between equal paths.
            const float v =
                best[i][n] + 0.05f * float(std::abs(d)) + (n == prevColumn ? -0.01f : 0.0f);
            if (v < m) {
                m = v;
                pick = n;
            }
        }
        c = pick;
    }
    return columnX(c);
}

void AutoPlayer::Press(std::vector<InputEvent>& out, Vector2 at) {
    if (Application::isMobilePlatform())
        out.push_back(TouchEvent{0, TouchPhase::Began, at});
    else
        out.push_back(PointerDown{0, at});
    pressed_ = true;
    pointer_ = at;
}

void AutoPlayer::Move(std::vector<InputEvent>& out, Vector2 to) {
    if (Application::isMobilePlatform())
        out.push_back(TouchEvent{0, TouchPhase::Moved, to});
    else
        out.push_back(PointerMove{to});
    pointer_ = to;
}

void AutoPlayer::Release(std::vector<InputEvent>& out) {
    if (!pressed_) return;
    if (Application::isMobilePlatform())
        out.push_back(TouchEvent{0, TouchPhase::Ended, pointer_});
    else
        out.push_back(PointerUp{0, pointer_});
    pressed_ = false;
}

void AutoPlayer::Tap(std::vector<InputEvent>& out, Vector2 at, const char* what) {
    EventLog::Write("autoplay_tap", {{"x", at.x}, {"y", at.y}, {"on", what}});
    Release(out);
    if (Application::isMobilePlatform()) {
        out.push_back(TouchEvent{0, TouchPhase::Began, at});
        out.push_back(TouchEvent{0, TouchPhase::Ended, at});
    } else {
        out.push_back(PointerMove{at});
        out.push_back(PointerDown{0, at});
        out.push_back(PointerUp{0, at});
    }
    pointer_ = at;
    lastTap_ = Time::unscaledTime();
}

bool AutoPlayer::TapButtonOf(std::vector<InputEvent>& out, GameObject* button) {
    if (!button || !button->activeInHierarchy()) return false;
    auto* rt = button->GetComponent<RectTransform>();
    if (!rt) return false;
    Tap(out, rt->ScreenRect().center(), button->GetName().c_str());
    return true;
}

bool AutoPlayer::WatchRewarded(std::vector<InputEvent>& out, GameObject* screen, bool wanted) {
    ADManager* ads = ADManager::Instance();
    if (!ads || !screen) return false;
    if (ads->RewardedVideoPlaying()) return true;  // watching
    UICanvasManager* ui = UICanvasManager::Instance();
    const double now = Time::unscaledTime();
    // The time the screen came, on the clock the canvas manager keeps.
    const double shownAt = ui ? Time::time() - ui->TimeSinceLastCanvasChange() : now;
    if (std::fabs(rewardedScreenAt_ - shownAt) < 0.05) {
        // A press that started no video (the offer went away) gives up after a moment.
        return rewardedPressAt_ >= 0 && now - rewardedPressAt_ < 2.0;
    }
    if (!wanted) return false;
    for (RewardedADButton* b : screen->GetComponentsInChildren<RewardedADButton>()) {
        if (!b->canActivate || !b->enabled() || !b->anim || !b->anim->GetBool("Active") ||
            !b->anim->GetBool("Ready"))
            continue;
        rewardedScreenAt_ = shownAt;
        if (!TapButtonOf(out, b->gameObject())) b->OnButtonClicked();
        rewardedPressAt_ = now;
        EventLog::Write("autoplay_rewarded", {{"location", b->ADLocation}});
        return true;
    }
    return false;
}

void AutoPlayer::Steer(std::vector<InputEvent>& out, PlayerControl* player) {
    const float w = float(Screen::width());
    if (!pressed_ || repress_) {
        if (repress_ && pressed_) {
            Release(out);
            return;  // press again in the next frame, so the jump is not read as a drag
        }
        repress_ = false;
        Press(out, {w * 0.5f, float(Screen::height()) * 0.3f});
        return;
    }
    GameManager* gm = GameManager::Instance();
    GameObject* level = gm ? gm->SpawnedLevel() : nullptr;
    if (level != scannedLevel_.Get()) {
        scannedLevel_ = level;
        features_ = Scan(level, solid_);
        target_ = 0;
    }
    SkirtControl* skirt = player->Skirt();
    const float radius = skirt ? 0.5f * skirt->TargetScale() : 0.5f;
    const int size = skirt ? skirt->SkirtSize() : 0;
    const Vector3 p = player->transform()->position();
    target_ = ChooseTarget(features_, p.z, p.x, radius, size, player->runwayWidth * 0.5f, solid_,
                           target_);
    if (std::fabs(target_ - loggedTarget_) > 0.3f) {
        loggedTarget_ = target_;
        EventLog::Write("autoplay_steer", {{"target", target_}, {"x", p.x}, {"z", p.z}});
    }
    const float dx = target_ - player->xPosition;
    if (std::fabs(dx) < 0.01f) return;
    const float px = dx * w / (2.0f * player->runwayWidth);
    float nx = pointer_.x + px;
    if (nx < 1.0f || nx > w - 1.0f) {
        repress_ = true;  // out of screen: lift the finger and put it down in the middle
        nx = std::clamp(nx, 1.0f, w - 1.0f);
    }
    Move(out, {nx, pointer_.y});
}

void AutoPlayer::Poll(std::vector<InputEvent>& out) {
#ifdef BILLOW_HAS_PRIVACY_POPUP
    // The privacy notice comes first: she accepts it, as a player must to play.
    if (Platform::PrivacyPopup::IsOpen()) {
        if (Time::unscaledTime() - lastTap_ > 0.5)
            if (auto at = Platform::PrivacyPopup::ScreenPosition(
                    Platform::PrivacyPopup::Control::AcceptButton))
                Tap(out, *at, "privacy accept");
        return;
    }
#endif
    // An own full-screen advert covers the game until its close button is pressed: she closes
    // it once the button is there.
    if (auto* own = Platform::WebViewAdOverlay::Get(false); own && !own->fullscreenId().empty()) {
        Release(out);
        Button* close = own->closeButton();
        if (close && close->IsInteractable() && Time::unscaledTime() - lastTap_ > 0.5)
            TapButtonOf(out, close->gameObject());
        return;
    }
    // So does a network advert that waits for the player (the simulators leave it to her in a
    // window): she watches a video to its end, keeps watching when asked whether to close
    // early, and closes the advert once she can.
    if (auto* network = Platform::Ads::AdOverlay::Get(false)) {
        bool mine = false;
        if (auto view = network->ShownAdvert(&mine); view && mine) {
            Release(out);
            const bool video = view->format == Platform::Ads::AdFormat::Rewarded;
            Button* button = view->confirming ? network->resumeButton()
                             : view->closeAvailable && (!video || view->completed)
                                 ? network->closeButton()
                                 : nullptr;
            if (button && Time::unscaledTime() - lastTap_ > 0.5)
                TapButtonOf(out, button->gameObject());
            return;
        }
    }
    GameManager* gm = GameManager::Instance();
    UICanvasManager* ui = UICanvasManager::Instance();
    if (!gm || !ui) {
        Release(out);
        return;
    }
    ScreenPlayer::Tap tap;
    switch (screens_.Decide(Time::unscaledTime(), tap)) {
        case ScreenPlayer::Answer::Tap:
            Release(out);
            // A video first where the screen offers one and a player would watch it.
            if (tap.rewardedScreen && WatchRewarded(out, tap.rewardedScreen, true)) return;
            if (!tap.what.empty()) Tap(out, tap.at, tap.what.c_str());
            return;
        case ScreenPlayer::Answer::Wait:
            Release(out);
            return;
        case ScreenPlayer::Answer::None:
            break;
    }
    const double now = Time::unscaledTime();
    switch (gm->CurrentGameState()) {
        case GameState::PreGame: {
            if (auto* special = ui->GetCanvasOfType<SpecialUnlockCanvas>();
                special && ui->IsCanvasActive<SpecialUnlockCanvas>() && now - lastTap_ > 0.8 &&
                ui->TimeSinceLastCanvasChange() > 0.6) {
                if (special->noThanksButton)
                    TapButtonOf(out, special->noThanksButton->gameObject());
                return;
            }
            // A press that did not start the level (something covered the screen when it came)
            // is lifted, and the next poll presses again.
            if (pressed_ && now - pressAt_ > 1.0) Release(out);
            if (pressed_ || SceneLoadManager::Instance() || !ui->IsCanvasActive<PreGameCanvas>() ||
                ui->TimeSinceLastCanvasChange() <= 0.6)
                return;
            Press(out, {float(Screen::width()) * 0.5f, float(Screen::height()) * 0.3f});
            pressAt_ = now;
            return;
        }
        case GameState::InGame:
            if (PlayerControl* player = FindPlayer()) Steer(out, player);
            return;
        case GameState::EndGame: {
            Release(out);
            auto* win = ui->GetCanvasOfType<EndGameCanvas>();
            if (!win || ui->TimeSinceLastCanvasChange() <= 1.6 || now - lastTap_ <= 1.0) return;
            // The win bonus every third win, when a video is ready.
            if (const double shownAt = Time::time() - ui->TimeSinceLastCanvasChange();
                std::fabs(shownAt - winScreenAt_) > 0.05) {
                winScreenAt_ = shownAt;
                ++winsSeen_;
            }
            if (WatchRewarded(out, win->gameObject(), winsSeen_ % 3 == 0)) return;
            if (!win->PayoutRunning() && win->nextButton)
                TapButtonOf(out, win->nextButton->gameObject());
            return;
        }
        case GameState::FailGame: {
            Release(out);
            auto* fail = ui->GetCanvasOfType<FailGameCanvas>();
            if (!fail || ui->TimeSinceLastCanvasChange() <= 1.0 || now - lastTap_ <= 1.0) return;
            // After a failure a player skips the level for a video when one is ready.
            if (WatchRewarded(out, fail->gameObject(), true)) return;
            if (fail->retryButton) TapButtonOf(out, fail->retryButton->gameObject());
            return;
        }
        case GameState::Store:
            Release(out);
            return;
    }
}

}  // namespace Game
