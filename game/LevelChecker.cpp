/*
 * Builds a level, measures it and gathers whatever would spoil it as sentences in a Report.
 * CheckFile loads and instantiates the file, hands the built object to Check and destroys it
 * afterwards. Check first makes the tests that the others lean on, finite transforms and a single
 * finish line, and returns at once if either fails; later findings add up. The track and runway
 * tests work on the solid stretches and features that AutoPlayer::Scan collects.
 */
#include "game/LevelChecker.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/ContentError.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/data/AssetDatabase.h"
#include "engine/data/Instantiate.h"
#include "engine/data/Prefab.h"
#include "engine/physics/Collider.h"
#include "game/AutoPlayer.h"
#include "game/BlowFanControl.h"
#include "game/BreakCube.h"
#include "game/BurnPad.h"
#include "game/CollectableGem.h"
#include "game/CollectableSkirt.h"
#include "game/FinishLineBonusZone.h"
#include "game/FinishLineControl.h"
#include "game/MultiplierHoopControl.h"
#include "game/PendelumObject.h"
#include "game/PlayerKillTrigger.h"

namespace Game {
using namespace Engine;

namespace {
std::string Where(float x, float z) {
    std::ostringstream s;
    s.precision(1);
    s << std::fixed << "x " << x << ", z " << z;
    return s.str();
}

std::string Z(float z) {
    std::ostringstream s;
    s.precision(1);
    s << std::fixed << z;
    return s.str();
}

// Walks the whole hierarchy with its own stack and stops at the first object whose local position,
// rotation or scale is not finite, leaving its name in bad. When the result is true, bad is
// untouched.
bool AllFinite(GameObject* root, std::string& bad) {
    std::vector<Transform*> stack{root->transform()};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (!t->localPosition().IsFinite() || !t->localRotation().IsFinite() ||
            !t->localScale().IsFinite()) {
            bad = t->gameObject()->GetName();
            return false;
        }
        for (int i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
    }
    return true;
}
}  // namespace

nlohmann::json LevelChecker::Report::ToJson() const {
    return {{"file", file},
            {"length", length},
            {"seconds", estimatedSeconds},
            {"counts", counts},
            {"problems", problems}};
}

// A ContentError from loading or building becomes the single problem of the report, which then
// keeps length 0 and no counts. The report holds only text and numbers, so it outlives the level
// destroyed here.
LevelChecker::Report LevelChecker::CheckFile(const std::string& path) const {
    Report r;
    r.file = path;
    GameObject* level = nullptr;
    try {
        auto prefab = AssetDatabase::Load<Prefab>(path);
        level = Instantiate(prefab);
    } catch (const ContentError& e) {
        r.problems.push_back(e.what());
        return r;
    }
    r = Check(level, path);
    Object::DestroyImmediate(level);
    return r;
}

LevelChecker::Report LevelChecker::Check(GameObject* level, const std::string& name) const {
    Report r;
    r.file = name;
    std::string bad;
    // This has to come first: the sorts below compare positions, and a NaN among them would break
    // the ordering that std::sort requires.
    if (!AllFinite(level, bad)) {
        r.problems.push_back("'" + bad +
                             "' has a position, rotation or scale that is not a number");
        return r;
    }
    // A kind with no elements gets no entry at all; the bonus test further down relies on that
    // when it asks whether "bonus zone" is present.
    auto count = [&](const char* kind, size_t n) {
        if (n) r.counts[kind] = int(n);
    };
    count("gem", level->GetComponentsInChildren<CollectableGem>(true).size());
    count("skirt piece", level->GetComponentsInChildren<CollectableSkirt>(true).size());
    count("burn pad", level->GetComponentsInChildren<BurnPad>(true).size());
    count("break cube", level->GetComponentsInChildren<BreakCube>(true).size());
    count("pendulum", level->GetComponentsInChildren<PendelumObject>(true).size());
    count("blow fan", level->GetComponentsInChildren<BlowFanControl>(true).size());
    count("bonus zone", level->GetComponentsInChildren<FinishLineBonusZone>(true).size());
    auto hoops = level->GetComponentsInChildren<MultiplierHoopControl>(true);
    count("hoop", hoops.size());

    std::vector<std::pair<float, float>> solid;
    auto features = AutoPlayer::Scan(level, solid);
    int cutters = 0, fans = 0, rails = 0, blowUps = 0;
    // These four counts go by collider, so an object carrying two colliders on one of these layers
    // counts twice.
    for (Collider* c : level->GetComponentsInChildren<Collider>(true)) {
        const int layer = c->gameObject()->layer();
        if (layer == 6) ++cutters;
        if (layer == 8) ++fans;
        if (layer == 13) ++rails;
        if (layer == 12) ++blowUps;
    }
    count("cutter", size_t(cutters));
    count("lift fan", size_t(fans));
    count("rail", size_t(rails));
    count("blow-up volume", size_t(blowUps));

    // The finish: one line, its fan, hoops rising in height with growing multipliers, and a kill
    // volume above them (the finale must end even with the largest skirt).
    auto finishes = level->GetComponentsInChildren<FinishLineControl>(true);
    // The length of the level is the z of its finish line, so without exactly one line the track,
    // lane and time tests have nothing to measure against.
    if (finishes.size() != 1) {
        r.problems.push_back("has " + std::to_string(finishes.size()) + " finish lines, not one");
        return r;
    }
    FinishLineControl* finish = finishes[0];
    r.length = finish->transform()->position().z;
    if (!finish->fanObject) r.problems.push_back("the finish line names no finish fan");
    if (hoops.empty()) r.problems.push_back("has no multiplier hoop");
    std::sort(hoops.begin(), hoops.end(), [](auto* a, auto* b) {
        return a->transform()->position().y < b->transform()->position().y;
    });
    // After the sort by height each hoop is compared with the one just below it. Equal multipliers
    // are a problem too: x2, x3, x3 is reported once, for the upper x3.
    for (size_t i = 1; i < hoops.size(); ++i)
        if (hoops[i]->multiplierValue <= hoops[i - 1]->multiplierValue)
            r.problems.push_back(
                "hoop x" + std::to_string(hoops[i]->multiplierValue) + " is above hoop x" +
                std::to_string(hoops[i - 1]->multiplierValue) + ": multipliers must grow upward");
    // Without hoops the height to beat is 0, so a kill trigger above y 0 is enough then.
    float topHoop = hoops.empty() ? 0.0f : hoops.back()->transform()->position().y;
    bool killAbove = false;
    for (auto* k : level->GetComponentsInChildren<PlayerKillTrigger>(true))
        if (k->transform()->position().y > topHoop) killAbove = true;
    if (!killAbove) r.problems.push_back("nothing above the top hoop ends the finale");

    // The track: from the start to past the finish; every gap is crossed by rails or reached
    // after a lift fan in the 4 units before it, and is short enough to float over.
    std::sort(solid.begin(), solid.end());
    // Sweeps the stretches in order of their start, with covered as the furthest end so far; the
    // maximum matters because a long piece can reach past later ones. The very low start value
    // keeps the first stretch from counting as the end of a gap. Stretches -5 to 20 and 24 to 60
    // give one gap, 20 to 24, and seams up to 0.05 are ignored.
    float covered = -1e9f;
    std::vector<std::pair<float, float>> gaps;
    for (auto& [a, b] : solid) {
        if (covered > -1e8f && a > covered + 0.05f) gaps.emplace_back(covered, a);
        covered = std::max(covered, b);
    }
    if (solid.empty() || solid.front().first > 0.0f) r.problems.push_back("no track at the start");
    if (covered < r.length + 2.0f) r.problems.push_back("the track ends before the finish line");
    // For a gap from 20 to 24, one rail feature must begin by 20.5 and reach 24 on its own; two
    // rails that meet halfway do not count. A fan serves when it ends between 16 and 20.5. The 16
    // unit limit applies only to gaps crossed by fan alone.
    for (auto [g0, g1] : gaps) {
        bool rail = false, fan = false;
        for (auto& f : features) {
            if (f.kind == AutoPlayer::Feature::Kind::Rail && f.zMin <= g0 + 0.5f && f.zMax >= g1)
                rail = true;
            if (f.kind == AutoPlayer::Feature::Kind::Fan && f.zMax <= g0 + 0.5f &&
                f.zMax >= g0 - 4.0f)
                fan = true;
        }
        if (!rail && !fan)
            r.problems.push_back("the gap at z " + Z(g0) + " to " + Z(g1) +
                                 " has no fan before it and no rails over it");
        if (fan && !rail && g1 - g0 > 16.0f)
            r.problems.push_back("the gap at z " + Z(g0) + " is too long to float over");
    }

    // Things on the runway, not on top of each other, and a free lane beside every danger.
    using Kind = AutoPlayer::Feature::Kind;
    const bool bonus = r.counts.count("bonus zone") > 0;
    for (size_t i = 0; i < features.size(); ++i) {
        const auto& f = features[i];
        if (f.kind == Kind::Rail) continue;
        // With the default half width an element's centre may lie up to 3.1 from the middle.
        // Levels with a bonus zone are exempt.
        if (std::fabs(f.x) > runwayHalfWidth + 0.6f && !bonus)
            r.problems.push_back(std::string(f.kind == Kind::Gem ? "a gem" : "an element") +
                                 " at " + Where(f.x, f.zMin) + " is off the runway");
        // Each pair is looked at once, and features of the same object are never held against each
        // other.
        for (size_t j = i + 1; j < features.size(); ++j) {
            const auto& g = features[j];
            if (g.kind == Kind::Rail || g.object == f.object) continue;
            // True when exactly one of the two is a pickup. A gem on a skirt piece is therefore
            // let through, while two gems or a gem on a cutter are reported.
            const bool pickupOnDanger = (f.kind == Kind::Gem || f.kind == Kind::Piece) !=
                                        (g.kind == Kind::Gem || g.kind == Kind::Piece);
            // The centres must be closer than the smaller half width and the z ranges must share
            // more than 0.2. A gem at x 0.3 with half width 0.4 is on a cutter at x 0 with half
            // width 1, since 0.3 is below 0.4.
            const bool samePlace = std::fabs(f.x - g.x) < std::min(f.halfWidth, g.halfWidth) &&
                                   f.zMin < g.zMax - 0.2f && g.zMin < f.zMax - 0.2f;
            if (samePlace && (pickupOnDanger || f.kind == g.kind) && f.kind != Kind::Fan &&
                g.kind != Kind::Fan && f.kind != Kind::Hazard && g.kind != Kind::Hazard)
                r.problems.push_back("two things overlap at " + Where(f.x, f.zMin));
        }
    }
    for (float z = 0; z < r.length; z += 0.25f) {
        // Blocked stretches of the runway at this z, for a body 0.35 wide plus a margin.
        std::vector<std::pair<float, float>> blocked;
        for (auto& f : features)
            if ((f.kind == Kind::Cutter || f.kind == Kind::Hazard) && z >= f.zMin && z <= f.zMax)
                blocked.emplace_back(f.x - f.halfWidth - 0.6f, f.x + f.halfWidth + 0.6f);
        if (blocked.empty()) continue;
        std::sort(blocked.begin(), blocked.end());
        // Sweeps from the left edge, with x as the end of what is blocked so far; a stretch wider
        // than 0.1 before, between or after the blocks is a lane. On a runway from -2.5 to 2.5, a
        // cutter at x 0 with half width 0.5 blocks -1.1 to 1.1 and leaves lanes, while half width
        // 2 blocks -2.6 to 2.6 and leaves none.
        float x = -runwayHalfWidth;
        bool free = false;
        for (auto [a, b] : blocked) {
            if (a > x + 0.1f) free = true;
            x = std::max(x, b);
        }
        if (x < runwayHalfWidth - 0.1f) free = true;
        if (!free) {
            r.problems.push_back("no free lane at z " + Z(z));
            // One report is enough, as the next steps of 0.25 would mostly repeat it for the same
            // row.
            break;
        }
    }
    // At the default speed of 9 a finish at z 270 gives 30 + 2 = 32 s, and the accepted range
    // means a length from 162 to 342.
    r.estimatedSeconds = r.length / speed + 2.0f;
    if (r.estimatedSeconds < 20.0f || r.estimatedSeconds > 40.0f)
        r.problems.push_back("plays about " + std::to_string(int(r.estimatedSeconds)) +
                             " s, outside 20 to 40 s");
    return r;
}

}  // namespace Game
