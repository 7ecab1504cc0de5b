#pragma once
// The coin balance, kept in stored settings ("Coins"), and the coins collected in the level
// being played. Every change of the balance raises CoinChanged with the new value.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace Game {

class CurrencyManager final : public Engine::Behaviour {
public:
    static CurrencyManager* Instance() { return instance_.Get(); }

    Engine::Event<int> CoinChanged;

    int Coins() const { return coins_; }
    int CoinsCollectedThisLevel() const { return coinsThisLevel_; }
    void SetCoinsCollectedThisLevel(int value) { coinsThisLevel_ = value; }

    // A gem: the balance and the level's count each go up by one.
    void IncrementCoin();
    void IncrementCoin(int amount);
    // `amount` is the signed change (a price is negative); refused when the balance is short.
    bool TrySpendCoins(int amount);

    void Awake() override;
    void OnDestroy() override;

private:
    void SetCoins(int value, bool store);
    static inline Engine::Ref<CurrencyManager> instance_;
    int coins_ = 0;
    int coinsThisLevel_ = 0;
};

}  // namespace Game
