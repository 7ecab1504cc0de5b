#include "store/CurrencyManager.h"

#include <cstdlib>

#include "engine/core/Console.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/Settings.h"

namespace Game {

void CurrencyManager::Awake() {
    if (instance_ && instance_.Get() != this) {
        Engine::Console::LogError("Tried to create a second instance of this singleton!", this);
        Engine::Object::Destroy(gameObject());
        return;
    }
    instance_ = this;
    SetCoins(Engine::Settings::GetInt("Coins", 0), false);
}

void CurrencyManager::OnDestroy() {
    if (instance_.Get() == this) instance_.Reset();
}

void CurrencyManager::SetCoins(int value, bool store) {
    if (store) Engine::Settings::SetInt("Coins", value);
    coins_ = value;
    CoinChanged.Invoke(value);
}

void CurrencyManager::IncrementCoin() {
    ++coinsThisLevel_;
    SetCoins(coins_ + 1, true);
    Engine::EventLog::Write("coins", {{"balance", coins_}, {"level", coinsThisLevel_}});
}

void CurrencyManager::IncrementCoin(int amount) {
    SetCoins(coins_ + amount, true);
    Engine::EventLog::Write("coins",
                            {{"balance", coins_}, {"level", coinsThisLevel_}, {"added", amount}});
}

bool CurrencyManager::TrySpendCoins(int amount) {
    if (coins_ < std::abs(amount)) return false;
    SetCoins(coins_ + amount, true);
    return true;
}

BILLOW_COMPONENT(CurrencyManager);

}  // namespace Game
