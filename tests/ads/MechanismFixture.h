/*
 * Replaces the advert network and the source of own adverts with fakes that count calls and do
 * nothing else. SetUp installs a source that hands an own advert to the mechanism and keeps a
 * share of it in the fixture, so a test can reach it later. No fake raises an event by itself:
 * after a show, the test invokes the event for the outcome it wants.
 */
#pragma once
// What the interstitial and banner mechanism tests share: a scripted network adapter, own
// adverts the test ends as it likes, and the remote configuration set by the test.

#include <memory>
#include <string>
#include <vector>

#include "AdsFixture.h"
#include "ads/OwnAds.h"
#include "crosspromo/IAd.h"
#include "sdk/FirebaseRemoteConfig.h"
#include "sdk/IAdsProvider.h"
#include "sdk/VELMORA.h"

namespace AdsTest {

class FakeProvider final : public Tessaro::HyperCasual::IAdsProvider {
public:
    bool interstitialReady = true;
    int interstitialShows = 0, bannerShows = 0, bannerHides = 0, caching = 0;
    std::vector<std::string> placements;

    void Initialize(const std::vector<std::string>&, bool) override {}
    void SetConsent(bool) override {}
    void StartCachingInterstitial() override { ++caching; }
    bool IsInterstitialReady(const std::string&) override { return interstitialReady; }
    void ShowAdWithLocation(const std::string& p) override {
        ++interstitialShows;
        placements.push_back(p);
    }
    bool IsVideoAvailable(const std::string&) override { return false; }
    bool IsVideoShowed() override { return false; }
    void ShowVideo(const std::string&) override {}
    void ShowBanner() override { ++bannerShows; }
    void HideBanner() override { ++bannerHides; }
};

// Destroy only counts, so a test can still read the counters, or raise a late event, after the
// mechanism has dropped the advert.
class FakeOwnAd final : public Talvane::CrossPromo::IAd {
public:
    int shows = 0, hides = 0, destroys = 0;
    void Show() override { ++shows; }
    void Click() override {}
    void Hide() override { ++hides; }
    void Destroy() override { ++destroys; }
    void Impress() override {}
};

class MechanismFixture : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        Tessaro::HyperCasual::FirebaseRemoteConfig::ResetForTesting();
        // Remote goes through the instance of this component, so it has to exist before a test
        // sets values.
        Engine::GameObject::Create("FirebaseRemoteConfig")
            ->AddComponent<Tessaro::HyperCasual::FirebaseRemoteConfig>();
        Game::OwnAds::SetSource([this](Talvane::CrossPromo::AdUnit unit) {
            // Counted before the availability check, so a refused request counts too, while
            // ownMade and lastUnit change only when an advert is handed out.
            ++ownRequests;
            if (!ownAvailable) return std::shared_ptr<Talvane::CrossPromo::IAd>();
            auto ad = std::make_shared<FakeOwnAd>();
            ownMade.push_back(ad);
            lastUnit = unit;
            return std::static_pointer_cast<Talvane::CrossPromo::IAd>(ad);
        });
    }
    void TearDown() override {
        // The source captures this fixture, so it must be removed before the fixture is gone.
        Game::OwnAds::SetSource(nullptr);
        Tessaro::HyperCasual::FirebaseRemoteConfig::ResetForTesting();
        AdsFixture::TearDown();
    }
    // The remote configuration as a fetch delivers it.
    void Remote(const nlohmann::json& values) {
        Tessaro::HyperCasual::FirebaseRemoteConfig::instance()->ConfigJsonReceiver(values.dump());
    }

    int OwnShows() const {
        int n = 0;
        for (const auto& ad : ownMade) n += ad->shows;
        return n;
    }

    FakeProvider provider;
    bool ownAvailable = true;
    int ownRequests = 0;
    std::vector<std::shared_ptr<FakeOwnAd>> ownMade;
    // Starts as a unit neither mechanism test expects, so a match proves that an advert was made.
    Talvane::CrossPromo::AdUnit lastUnit = Talvane::CrossPromo::AdUnit::EmbeddedSquare;
};

}  // namespace AdsTest
