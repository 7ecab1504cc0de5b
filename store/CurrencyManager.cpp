/*
 * Keeps one balance in memory and in the settings. Awake claims the single instance and loads a
 * repaired balance without writing it back; later gains and purchases go through SetCoins, which
 * updates coins_ before raising the event, so a listener that reads Coins() sees the new value.
 * Gains are stored by SetCoins itself, while TrySpendCoins commits the balance together with the
 * goods first.
 */
#include "store/CurrencyManager.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"

namespace Game {
using namespace Engine;

namespace {
constexpr const char* kKey = "Coins";

// Each distinct bad value is reported once, because the found text is part of the FirstTime key.
void Report(const std::string& found, int64_t used) {
    if (!Console::FirstTime("stored-coins:" + found)) return;
    Console::LogWarning(std::string("Stored \"Coins\" is ") + found + "; using " +
                        std::to_string(used));
    EventLog::Write("stored_value_repaired", {{"key", kKey}, {"found", found}, {"used", used}});
}
}  // namespace

int CurrencyManager::ReadStoredCoins() {
    if (!Settings::HasKey(kKey)) return 0;
    // GetInt answers its default for a value of another kind: two defaults tell them apart.
    const int a = Settings::GetInt(kKey, INT_MIN), b = Settings::GetInt(kKey, INT_MAX);
    // A stored 250 answers 250 to both calls, while a value of another kind answers INT_MIN and
    // INT_MAX, which differ.
    if (a == b) {
        if (a >= 0 && a <= kMaxCoins) return a;
        const int used = std::clamp(a, 0, kMaxCoins);
        Report(std::to_string(a), used);
        return used;
    }
    // Not an integer: a float keeps its whole part, a text its leading digits, if in range.
    const float fa = Settings::GetFloat(kKey, -1.0f), fb = Settings::GetFloat(kKey, -2.0f);
    if (fa == fb) {
        // 12.7 becomes 12 and -3.5 becomes -4, then 0 after the clamp. NaN and infinity are
        // replaced first, as they have no whole part to convert to int.
        const double whole = std::isfinite(fa) ? std::floor(double(fa)) : 0.0;
        const int used = int(std::clamp(whole, 0.0, double(kMaxCoins)));
        Report("the number " + std::to_string(fa), used);
        return used;
    }
    const std::string text = Settings::GetString(kKey, "");
    int64_t parsed = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text has to be a number: "250" gives 250, but "12abc" stops the parse early and
    // gives 0.
    const bool whole = ec == std::errc() && end == text.data() + text.size() && !text.empty();
    const int used = whole ? int(std::clamp<int64_t>(parsed, 0, kMaxCoins)) : 0;
    Report("the text \"" + text.substr(0, 40) + "\"", used);
    return used;
}

void CurrencyManager::Awake() {
    if (instance_ && instance_.Get() != this) {
        Console::LogError("Tried to create a second instance of this singleton!", this);
        Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    SetCoins(ReadStoredCoins(), false);
}

void CurrencyManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void CurrencyManager::SetCoins(int value, bool store) {
    if (store) Settings::SetInt(kKey, value);
    coins_ = value;
    CoinChanged.Invoke(value);
}

void CurrencyManager::IncrementCoin() {
    ++coinsThisLevel_;
    SetCoins(std::min(coins_ + 1, kMaxCoins), true);
    EventLog::Write("coins", {{"balance", coins_}, {"level", coinsThisLevel_}});
}

// Changes the balance alone; the level's count goes up only in the overload without an amount.
void CurrencyManager::IncrementCoin(int amount) {
    // Saturating: an amount past the limits lands on them instead of wrapping around.
    const int64_t sum = std::clamp<int64_t>(int64_t(coins_) + amount, -kMaxCoins, kMaxCoins);
    SetCoins(int(sum), true);
    EventLog::Write("coins", {{"balance", coins_}, {"level", coinsThisLevel_}, {"added", amount}});
}

void CurrencyManager::IncrementCoin(int amount, const std::string&, float) {
    IncrementCoin(amount);
}

bool CurrencyManager::TrySpendCoins(int amount, Settings::Batch alongside) {
    const int64_t change = amount;
    // Compared in 64 bits, where even the lowest int can be negated. With 100 coins, -30 passes
    // and leaves 70; with 20 coins it is refused before anything is stored.
    if (int64_t(coins_) < (change < 0 ? -change : change)) return false;
    const int balance = int(std::min<int64_t>(coins_ + change, kMaxCoins));
    // A refused store (logged) leaves the purchase to this run, as a refused Set does.
    Settings::Commit(alongside.SetInt(kKey, balance));
    // The commit above already carried the balance, so this only updates memory and tells the
    // listeners.
    SetCoins(balance, false);
    EventLog::Write("coins_spent", {{"balance", coins_}, {"spent", -amount}});
    return true;
}

BILLOW_COMPONENT(CurrencyManager);

}  // namespace Game
