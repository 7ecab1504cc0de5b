/*
 * Turns advert requests into timed events and listener callbacks, with chance and counters
 * deciding how each ends. Load and Show put work on the timer list, and Tick runs what has fallen
 * due, moves the clock of the advert on screen and closes it when its planned moment comes. Emit
 * wraps each callback for the SDK thread, either posting it at once or leaving it in the outbox
 * until the end of the next Tick. One recursive mutex guards the shared state, and the private
 * helpers count on their caller holding it. Without regular Ticks no load finishes and no advert
 * ends by itself.
 */
#include "platform/ads/SimulatedNetwork.h"

#include <algorithm>
#include <cmath>

#include "platform/ads/SdkCallbackThread.h"

namespace Platform::Ads {
namespace {
// The networks a mediation simulator pretends to have asked; the winner is named in the
// impression data.
constexpr const char* kDemandSources[] = {"Sandbox Exchange", "Test Demand", "Mock Bidder"};
constexpr double kInitializeSeconds = 0.1;
constexpr double kShowFailureSeconds = 0.1;
}  // namespace

const char* ToString(AdFormat format) {
    switch (format) {
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
        case AdFormat::Banner:
            return "banner";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "?";
}

// The seed is mixed with a hash of the member name_, which is declared before rng_ and so is
// already filled here. Networks with different names therefore normally draw different random
// sequences from the same seed.
SimulatedNetwork::SimulatedNetwork(std::string name, NetworkSettings settings, uint64_t seed,
                                   SdkCallbackThread* thread, UserMode user, CallbackMode mode)
    : name_(std::move(name)),
      settings_(settings),
      thread_(thread),
      user_(user),
      mode_(mode),
      rng_(seed ^ std::hash<std::string>{}(name_)) {}

SimulatedNetwork::~SimulatedNetwork() = default;

void SimulatedNetwork::SetListener(std::shared_ptr<ISimulatedNetworkListener> listener) {
    std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

// Queues repeat + 1 copies, so a repeat of 2 delivers the callback three times. The listener is
// captured now: a later SetListener does not redirect callbacks already queued, and the shared
// pointer keeps the old listener alive until they have run.
void SimulatedNetwork::Emit(Call call, int repeat) {
    auto listener = listener_;
    if (!listener || !thread_) return;
    for (int i = 0; i <= repeat; ++i) {
        auto deliver = [listener, call] { call(*listener); };
        if (mode_ == CallbackMode::Free)
            thread_->Post(std::move(deliver));
        else
            outbox_.push_back(std::move(deliver));
    }
}

// The deadline counts from now_, the time of the latest Tick, not from the moment of the call. The
// running order number settles ties, so timers with equal deadlines fire in the order they were
// added.
void SimulatedNetwork::After(double seconds, std::function<void()> fire) {
    timed_.push_back({now_ + seconds, timedOrder_++, std::move(fire)});
}

double SimulatedNetwork::Roll() {
    // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53. The result is
    // at least 0 and always below 1, so a chance of 0 never hits and a chance of 1 always does.
    return static_cast<double>(rng_() >> 11) * (1.0 / 9007199254740992.0);
}

double SimulatedNetwork::Between(double lo, double hi) {
    // An empty or reversed range gives lo without drawing a number. With lo 0.3, hi 1.2 and a roll
    // of 0.5 the result is 0.75.
    return hi <= lo ? lo : lo + (hi - lo) * Roll();
}

// Creates the unit on first use. The format is part of the key, so one id used for two formats has
// two separate states. Map nodes do not move, so the reference survives later insertions.
SimulatedNetwork::Unit& SimulatedNetwork::UnitOf(AdFormat format, const std::string& unit) {
    return units_[{static_cast<int>(format), unit}];
}

void SimulatedNetwork::Initialize() {
    std::lock_guard lock(mutex_);
    // A repeated call does nothing, whether the start is still pending or done, so OnInitialized
    // is sent once.
    if (initialized_ || initializing_) return;
    initializing_ = true;
    After(kInitializeSeconds, [this] {
        initialized_ = true;
        initializing_ = false;
        Emit([](ISimulatedNetworkListener& l) { l.OnInitialized(); });
    });
}

bool SimulatedNetwork::IsInitialized() const {
    std::lock_guard lock(mutex_);
    return initialized_;
}

void SimulatedNetwork::Load(AdFormat format, const std::string& unit) {
    std::lock_guard lock(mutex_);
    Unit& u = UnitOf(format, unit);
    if (u.loading) return;
    // The advert is kept and no new load is counted, so these answers do not shift which load
    // loadFailEvery hits.
    if (u.ready) {
        Emit([format, unit](ISimulatedNetworkListener& l) { l.OnLoaded(format, unit); });
        return;
    }
    u.loading = true;
    int index = ++loadCount_[static_cast<int>(format)];
    // The timer carries this number. Anything that raises it meanwhile, such as DestroyBanner,
    // makes the timer's result void.
    uint64_t generation = ++u.generation;
    double latency = Between(settings_.loadLatencyMin, settings_.loadLatencyMax);
    After(latency, [this, format, unit, generation, index] {
        CompleteLoad(format, unit, generation, index);
    });
}

void SimulatedNetwork::CompleteLoad(AdFormat format, const std::string& unit, uint64_t generation,
                                    int index) {
    Unit& u = UnitOf(format, unit);
    // Example: a banner load takes generation 1, DestroyBanner raises it to 2 and a new load takes
    // 3. The first timer still fires with 1 and must not complete the third generation's load
    // early.
    if (u.generation != generation || !u.loading) return;
    u.loading = false;
    std::string error;
    // The checks run in order and the first match wins. The index starts at 1 for each format, so
    // a loadFailEvery of 3 fails loads 3, 6 and 9. The fill roll is drawn only when the earlier
    // checks pass.
    if (unit.empty())
        error = "unknown advert unit";
    else if (settings_.loadFailEvery > 0 && index % settings_.loadFailEvery == 0)
        error = "network error";
    else if (Roll() >= settings_.fill)
        error = "no fill";
    if (!error.empty()) {
        Emit([format, unit, error](ISimulatedNetworkListener& l) {
            l.OnLoadFailed(format, unit, error);
        });
        return;
    }
    u.ready = true;
    u.loadedAt = now_;
    Emit([format, unit](ISimulatedNetworkListener& l) { l.OnLoaded(format, unit); });
    // OnLoaded is queued first, so the listener hears of the load before the impression it causes.
    if (format == AdFormat::Banner && bannerShowOnLoad_) {
        bannerVisible_[unit] = true;
        StartBannerImpression(unit);
    }
    // The expiry remembers its generation. Show raises that number, and so does a later load, so
    // this timer can only take away the advert it was set for.
    if (settings_.expireSeconds > 0 && format != AdFormat::Banner) {
        uint64_t gen = u.generation;
        After(settings_.expireSeconds, [this, format, unit, gen] {
            Unit& v = UnitOf(format, unit);
            if (v.generation != gen || !v.ready) return;
            v.ready = false;
            Emit([format, unit](ISimulatedNetworkListener& l) { l.OnExpired(format, unit); });
        });
    }
}

bool SimulatedNetwork::IsReady(AdFormat format, const std::string& unit) const {
    std::lock_guard lock(mutex_);
    auto it = units_.find({static_cast<int>(format), unit});
    return it != units_.end() && it->second.ready;
}

bool SimulatedNetwork::IsLoading(AdFormat format, const std::string& unit) const {
    std::lock_guard lock(mutex_);
    auto it = units_.find({static_cast<int>(format), unit});
    return it != units_.end() && it->second.loading;
}

// Failures are reported by a timer rather than during the call. Each request is counted first,
// even one that is then refused, and that count drives both showFailEvery and dropCloseEvery.
void SimulatedNetwork::Show(AdFormat format, const std::string& unit,
                            const std::string& placement) {
    std::lock_guard lock(mutex_);
    int index = ++showCount_[static_cast<int>(format)];
    auto fail = [&](std::string error) {
        // The timer outlives this call, so it holds its own copies of the strings.
        After(kShowFailureSeconds, [this, format, unit, placement, error] {
            Emit([format, unit, placement, error](ISimulatedNetworkListener& l) {
                l.OnShowFailed(format, unit, placement, error);
            });
        });
    };
    Unit& u = UnitOf(format, unit);
    if (format == AdFormat::Banner) return;
    // These two refusals come before the advert is used up, so a loaded unit stays ready when
    // another advert is on screen.
    if (active_) return fail("another advert is on screen");
    if (!u.ready) return fail("no advert loaded");
    // From here the advert is spent, even when the playback check below fails it; the unit needs a
    // new Load before another Show.
    u.ready = false;
    ++u.generation;  // a pending expiry of this advert no longer applies
    if ((settings_.showFailEvery > 0 && index % settings_.showFailEvery == 0) ||
        Roll() < settings_.showFail)
        return fail("the advert could not be played");

    Active a;
    a.format = format;
    a.unit = unit;
    a.placement = placement;
    a.length =
        format == AdFormat::Rewarded ? settings_.videoSeconds : settings_.interstitialSeconds;
    a.dropClose = settings_.dropCloseEvery > 0 && index % settings_.dropCloseEvery == 0;
    // The automatic user's actions are planned now as times on the advert's own clock. A 30 second
    // video closed early ends between 6 and 24 seconds, before completion; otherwise it closes
    // between 30.3 and 31.2. In manual mode both times stay at -1, which Tick reads as no plan.
    if (user_ == UserMode::Auto) {
        if (format == AdFormat::Rewarded && Roll() < settings_.closeEarly)
            a.autoCloseAt = Between(0.2 * a.length, 0.8 * a.length);
        else
            a.autoCloseAt = a.length + Between(0.3, 1.2);
        if (Roll() < settings_.click)
            a.autoClickAt = Between(0.1, std::max(0.1, a.autoCloseAt - 0.1));
    }
    // From this point IsShowing is true and other shows are refused, although OnOpened may not
    // have been delivered yet.
    active_ = a;
    int dup = settings_.duplicateCallbacks;
    Emit([format, unit,
          placement](ISimulatedNetworkListener& l) { l.OnOpened(format, unit, placement); },
         dup);
    SimulatedImpression imp;
    imp.demandSource = kDemandSources[rng_() % std::size(kDemandSources)];
    imp.format = format;
    imp.unitId = unit;
    imp.unitName = name_ + " test " + ToString(format);
    imp.placement = placement;
    imp.revenue = settings_.revenue;
    imp.record = {{"network", name_},
                  {"demand_source", imp.demandSource},
                  {"format", ToString(format)},
                  {"unit_id", unit},
                  {"unit_name", imp.unitName},
                  {"placement", placement},
                  {"currency", imp.currency},
                  {"revenue", settings_.revenue},
                  {"impression", ++impressions_}};
    // Sent once even when duplicate callbacks are set, unlike the opening and the video start
    // around it.
    Emit([imp](ISimulatedNetworkListener& l) { l.OnImpression(imp); });
    if (format == AdFormat::Rewarded)
        Emit([unit, placement](ISimulatedNetworkListener& l) { l.OnVideoStarted(unit, placement); },
             dup);
}

// Takes the same route as Emit, which is what keeps fn in order with the network's callbacks.
// Without a thread fn is dropped.
void SimulatedNetwork::Post(std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    if (!thread_) return;
    if (mode_ == CallbackMode::Free)
        thread_->Post(std::move(fn));
    else
        outbox_.push_back(std::move(fn));
}

// fn runs inside Tick with the lock held; it may call the network again because the mutex is
// recursive.
void SimulatedNetwork::Schedule(double seconds, std::function<void()> fn) {
    std::lock_guard lock(mutex_);
    After(seconds, std::move(fn));
}

bool SimulatedNetwork::IsShowing(AdFormat format) const {
    std::lock_guard lock(mutex_);
    return active_ && active_->format == format;
}

bool SimulatedNetwork::IsShowing() const {
    std::lock_guard lock(mutex_);
    return active_.has_value();
}

void SimulatedNetwork::CloseActive(bool byUser) {
    if (!active_) return;
    // The copy is needed because the reset destroys the original, while the callbacks and the
    // reward timer still need its unit and placement.
    Active a = *active_;
    active_.reset();
    int dup = settings_.duplicateCallbacks;
    if (!a.dropClose)
        Emit([a](ISimulatedNetworkListener& l) { l.OnClosed(a.format, a.unit, a.placement); }, dup);
    // A reward needs a completed video but not a reported close: with dropClose set it is still
    // paid. Even a zero delay waits for a later Tick, so OnRewarded follows OnClosed.
    if (a.format == AdFormat::Rewarded && a.completed &&
        settings_.reward == RewardTiming::AfterClose) {
        After(settings_.rewardDelay, [this, a, dup] {
            Emit([a](ISimulatedNetworkListener& l) { l.OnRewarded(a.unit, a.placement); }, dup);
        });
    }
}

void SimulatedNetwork::SetBannerShowOnLoad(bool on) {
    std::lock_guard lock(mutex_);
    bannerShowOnLoad_ = on;
}

// Callers use this only when a banner goes on screen. With revenue set to 0.02 the impression
// reports 0.002.
void SimulatedNetwork::StartBannerImpression(const std::string& unit) {
    SimulatedImpression imp;
    imp.demandSource = kDemandSources[rng_() % std::size(kDemandSources)];
    imp.format = AdFormat::Banner;
    imp.unitId = unit;
    imp.unitName = name_ + " test banner";
    // Banners earn a tenth of a full-screen advert.
    imp.revenue = settings_.revenue / 10;
    imp.record = {{"network", name_},          {"demand_source", imp.demandSource},
                  {"format", "banner"},        {"unit_id", unit},
                  {"unit_name", imp.unitName}, {"currency", imp.currency},
                  {"revenue", *imp.revenue},   {"impression", ++impressions_}};
    Emit([imp](ISimulatedNetworkListener& l) { l.OnImpression(imp); });
}

void SimulatedNetwork::SetBannerVisible(const std::string& unit, bool visible) {
    std::lock_guard lock(mutex_);
    Unit& u = UnitOf(AdFormat::Banner, unit);
    if (!u.ready) return;  // nothing loaded to show or hide
    bool& on = bannerVisible_[unit];
    // Only the change from hidden to visible counts as an impression; showing a visible banner
    // again adds none.
    if (visible && !on) StartBannerImpression(unit);
    on = visible;
}

void SimulatedNetwork::DestroyBanner(const std::string& unit) {
    std::lock_guard lock(mutex_);
    Unit& u = UnitOf(AdFormat::Banner, unit);
    u.ready = false;
    u.loading = false;
    // Voids a load still under way, whose timer stays in the list.
    ++u.generation;
    bannerVisible_[unit] = false;
}

bool SimulatedNetwork::IsBannerVisible(const std::string& unit) const {
    std::lock_guard lock(mutex_);
    auto it = bannerVisible_.find(unit);
    return it != bannerVisible_.end() && it->second;
}

// With several banners visible, the one whose unit id sorts first is returned.
std::optional<std::string> SimulatedNetwork::VisibleBanner() const {
    std::lock_guard lock(mutex_);
    for (auto& [unit, on] : bannerVisible_)
        if (on) return unit;
    return std::nullopt;
}

// Stops only the advert's clock; Tick still runs loads, expiries and other timers.
void SimulatedNetwork::SetPaused(bool paused) {
    std::lock_guard lock(mutex_);
    paused_ = paused;
}

void SimulatedNetwork::Tick(double now) {
    std::lock_guard lock(mutex_);
    // The first Tick has no predecessor and gives 0, and a clock that steps back gives 0 too, so
    // elapsed never shrinks.
    double dt = lastTick_ < 0 ? 0 : std::max(0.0, now - lastTick_);
    lastTick_ = now;
    // Set before the timers run, so a delay started by one of them counts from this Tick.
    now_ = now;
    // Timers that fall due; one firing may add more (they wait for a later tick when not due).
    for (;;) {
        auto due =
            std::min_element(timed_.begin(), timed_.end(), [](const Timed& a, const Timed& b) {
                return a.at != b.at ? a.at < b.at : a.order < b.order;
            });
        if (due == timed_.end() || due->at > now) break;
        // Moved out and erased before the call, because fire may add a timer and reallocate the
        // vector, which would leave due dangling.
        auto fire = std::move(due->fire);
        timed_.erase(due);
        fire();
    }
    // The destructor sends the outbox on every way out below, including the early return when
    // nothing is on screen. It runs before the lock is released, so no other caller can add to the
    // outbox halfway.
    struct SendOutbox {
        SimulatedNetwork* self;
        ~SendOutbox() {
            for (auto& c : self->outbox_) self->thread_->Post(std::move(c));
            self->outbox_.clear();
        }
    } sendOutbox{this};
    if (!active_ || paused_ || active_->confirming) return;
    Active& a = *active_;
    a.elapsed += dt;
    int dup = settings_.duplicateCallbacks;
    // Completion is tested before the close. If one long frame takes a 30 second video from 29 to
    // 32 with a close planned at 30.8, it completes and then closes in the same Tick, and the
    // reward is kept.
    if (a.format == AdFormat::Rewarded && !a.completed && a.elapsed >= a.length) {
        a.completed = true;
        std::string unit = a.unit, placement = a.placement;
        Emit([unit,
              placement](ISimulatedNetworkListener& l) { l.OnVideoCompleted(unit, placement); },
             dup);
        if (settings_.reward == RewardTiming::BeforeClose)
            Emit([unit, placement](ISimulatedNetworkListener& l) { l.OnRewarded(unit, placement); },
                 dup);
    }
    if (a.autoClickAt >= 0 && !a.clicked && a.elapsed >= a.autoClickAt) {
        a.clicked = true;
        Emit([f = a.format, u = a.unit, p = a.placement](ISimulatedNetworkListener& l) {
            l.OnClicked(f, u, p);
        });
    }
    // Must stay last: CloseActive resets active_, which leaves the reference a dangling.
    if (a.autoCloseAt >= 0 && a.elapsed >= a.autoCloseAt) CloseActive(false);
}

std::optional<PresentationView> SimulatedNetwork::Presentation() const {
    std::lock_guard lock(mutex_);
    if (!active_) return std::nullopt;
    PresentationView v;
    v.network = name_;
    v.format = active_->format;
    v.placement = active_->placement;
    v.elapsed = active_->elapsed;
    v.length = active_->length;
    v.completed = active_->completed;
    v.confirming = active_->confirming;
    // A rewarded video can be closed at any time because an early close goes through the
    // confirmation; an interstitial must first run its full length.
    v.closeAvailable = active_->format == AdFormat::Rewarded || active_->elapsed >= active_->length;
    return v;
}

void SimulatedNetwork::UserClick() {
    std::lock_guard lock(mutex_);
    if (!active_ || active_->confirming) return;
    // Also cancels a planned automatic click that has not yet happened.
    active_->clicked = true;
    Emit([f = active_->format, u = active_->unit,
          p = active_->placement](ISimulatedNetworkListener& l) { l.OnClicked(f, u, p); },
         settings_.duplicateCallbacks);
}

void SimulatedNetwork::UserClose() {
    std::lock_guard lock(mutex_);
    if (!active_) return;
    if (active_->format == AdFormat::Interstitial) {
        if (active_->elapsed >= active_->length) CloseActive(true);
        return;
    }
    if (active_->completed)
        CloseActive(true);
    else
        active_->confirming = true;
}

void SimulatedNetwork::UserConfirmClose(bool close) {
    std::lock_guard lock(mutex_);
    if (!active_ || !active_->confirming) return;
    // Declining lets the clock go on from where it stopped. Accepting closes a video that is not
    // completed, so no reward follows.
    active_->confirming = false;
    if (close) CloseActive(true);
}

// Counts loads actually started; requests merged into a running load or answered from a ready
// advert are left out.
int SimulatedNetwork::loadsRequested(AdFormat format) const {
    std::lock_guard lock(mutex_);
    auto it = loadCount_.find(static_cast<int>(format));
    return it == loadCount_.end() ? 0 : it->second;
}

int SimulatedNetwork::showsRequested(AdFormat format) const {
    std::lock_guard lock(mutex_);
    auto it = showCount_.find(static_cast<int>(format));
    return it == showCount_.end() ? 0 : it->second;
}

}  // namespace Platform::Ads
