#pragma once
// The coin balance, kept in stored settings ("Coins"), and the coins collected in the level
// being played. Every change of the balance raises CoinChanged with the new value.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/io/Settings.h"

namespace Game {

class CurrencyManager final : public Engine::Behaviour {
public:
    // A stored balance above this is taken for a damaged store (a player would need centuries
    // of play); the balance also never passes it, so sums stay far from overflow.
    static constexpr int kMaxCoins = 1'000'000'000;

    static CurrencyManager* Instance() { return instance_.Get(); }

    Engine::Event<int> CoinChanged;

    int Coins() const { return coins_; }
    int CoinsCollectedThisLevel() const { return coinsThisLevel_; }
    void SetCoinsCollectedThisLevel(int value) { coinsThisLevel_ = value; }

    // A gem: the balance and the level's count each go up by one.
    void IncrementCoin();
    void IncrementCoin(int amount);
    void IncrementCoin(int amount, const std::string& analyticsValue, float analyticsFloat);
    // `amount` is the signed change (a price is negative); refused when the balance is short.
    // `alongside` (what the coins buy) is stored in the same transaction as the new balance,
    // so a game killed at any moment has either paid and got it or neither.
    bool TrySpendCoins(int amount, Engine::Settings::Batch alongside = {});

    // The stored balance as the game can use it: a value that is not an integer, negative or
    // absurd is reported once and clamped into 0 … kMaxCoins (the store is not rewritten
    // until the next change).
    static int ReadStoredCoins();

    void Awake() override;
    void OnDestroy() override;

private:
    void SetCoins(int value, bool store);
    static inline Engine::Ref<CurrencyManager> instance_;
    int coins_ = 0;
    int coinsThisLevel_ = 0;
};

}  // namespace Game
