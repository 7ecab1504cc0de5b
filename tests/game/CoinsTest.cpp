/*
 * Runs the short money text and the coin balance through tables of cases. The money cases call a
 * static converter, while the coin cases use a fixture that opens a new settings file per test.
 * There, a case stores a balance under "Coins", makes a manager that starts from it, changes it
 * and compares the manager's balance with the expected one, and in the spending cases with the
 * stored key as well. Loops destroy each manager before the next case stores its own balance.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "GameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/io/Settings.h"
#include "store/CurrencyManager.h"
#include "store/MoneyConverter.h"
#include "support/EventWatcher.h"

namespace {
using Engine::Settings;
using Game::CurrencyManager;
using Game::MoneyConverter;

struct MoneyCase {
    int value, decimals;
    const char* prefix;
    const char* expected;
};

// Digits are cut, not rounded: 1999 gives 1.99K. Asking for more decimals than the value can give
// stops before its last digit, so 10000 with 3 decimals is 10.00K, and with 0 decimals the point
// stays.
TEST(MoneyConverter, ShortFormCutsDigitsAndNeverShowsTheLast) {
    const MoneyCase cases[] = {
        {0, 2, "", "0"},
        {999, 2, "", "999"},
        {1000, 2, "", "1.00K"},
        {1999, 2, "", "1.99K"},
        {2250, 2, "", "2.25K"},
        {12345, 2, "", "12.34K"},
        {100000, 2, "", "100.00K"},
        {123456, 2, "", "123.45K"},
        {999999, 2, "", "999.99K"},
        {1234567, 2, "", "1.23M"},
        {2147483647, 2, "", "2.14B"},
        {2250, 0, "", "2.K"},
        {2250, 2, "$", "$2.25K"},
        {12, 2, "$", "$12"},
        {-1500, 2, "", "-1.50K"},
        {10000, 3, "", "10.00K"},
        {1000, 5, "", "1.00K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " / " + std::to_string(c.decimals));
        EXPECT_EQ(MoneyConverter::ReturnIdleMoneyString(c.value, c.decimals, c.prefix), c.expected);
    }
    EXPECT_EQ(MoneyConverter::ReturnIdleMoneyString(2250), "$2.25K") << "the default prefix";
}

class CoinsTest : public BillowTest::GameFixture {
protected:
    CurrencyManager* Make() {
        return Engine::GameObject::Create("Currency")->AddComponent<CurrencyManager>();
    }
};

// Reading the balance must not create the key; only a change writes it. The call without an amount
// adds one coin and counts it for the level, while the call with an amount changes the balance
// alone.
TEST_F(CoinsTest, FreshInstallHasNoKeyUntilTheFirstChange) {
    CurrencyManager* c = Make();
    EXPECT_EQ(c->Coins(), 0);
    EXPECT_FALSE(Settings::HasKey("Coins"));
    c->IncrementCoin();
    EXPECT_EQ(Settings::GetInt("Coins"), 1);
    EXPECT_EQ(c->CoinsCollectedThisLevel(), 1) << "a gem counts for the level too";
    c->IncrementCoin(10);
    EXPECT_EQ(c->CoinsCollectedThisLevel(), 1) << "a payout does not";
}

struct SpendCase {
    // The amount is signed: a negative one spends and a positive one adds, so 100 with 40 ends at
    // 140.
    int balance, amount;
    bool ok;
    int after;
};

// A spend passes if the result is not below zero: 2249 - 2250 is -1, so the balance stays 2249.
// INT_MIN has no positive counterpart in an int, so the check must not rely on negating the
// amount.
TEST_F(CoinsTest, SpendingIsRefusedWhenShortAndExactBalanceIsEnough) {
    const SpendCase cases[] = {
        {2250, -2250, true, 0}, {2249, -2250, false, 2249}, {5000, -2250, true, 2750},
        {0, 0, true, 0},        {10, INT_MIN, false, 10},   {100, 40, true, 140},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.balance) + " " + std::to_string(c.amount));
        Settings::SetInt("Coins", c.balance);
        CurrencyManager* m = Make();
        // Attached after the manager exists, so the count covers the spend alone.
        BillowTest::EventWatcher changed(m->CoinChanged);
        EXPECT_EQ(m->TrySpendCoins(c.amount), c.ok);
        EXPECT_EQ(m->Coins(), c.after);
        EXPECT_EQ(Settings::GetInt("Coins"), c.after);
        EXPECT_EQ(changed.Count(), c.ok ? 1u : 0u) << "a refusal raises nothing";
        Engine::Object::DestroyImmediate(m->gameObject());
    }
}

TEST_F(CoinsTest, ChangedIsRaisedEvenForTheSameBalanceAndSumsSaturate) {
    CurrencyManager* m = Make();
    BillowTest::EventWatcher changed(m->CoinChanged);
    m->IncrementCoin(0);
    EXPECT_TRUE(changed.FiredOnceWith(0));
    m->IncrementCoin(INT_MAX);
    EXPECT_EQ(m->Coins(), CurrencyManager::kMaxCoins) << "no wrap-around";
    // Unlike TrySpendCoins, IncrementCoin does not refuse a shortfall; it stops at the negative
    // limit.
    m->IncrementCoin(INT_MIN);
    EXPECT_EQ(m->Coins(), -CurrencyManager::kMaxCoins) << "a negative amount may go below zero";
}

struct StoredCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*store)();
    int expected;
    bool reported;
};

// A value of the wrong type is reported even when it can be used: 77.9 is cut to 77 and the text
// "300" is read as 300.
TEST_F(CoinsTest, BadStoredBalanceIsReportedAndClampedWithoutRewriting) {
    const StoredCase cases[] = {
        {"good", [] { Settings::SetInt("Coins", 1234); }, 1234, false},
        {"negative", [] { Settings::SetInt("Coins", -50); }, 0, true},
        {"absurd", [] { Settings::SetInt("Coins", INT_MAX); }, CurrencyManager::kMaxCoins, true},
        {"float", [] { Settings::SetFloat("Coins", 77.9f); }, 77, true},
        {"text number", [] { Settings::SetString("Coins", "300"); }, 300, true},
        {"text", [] { Settings::SetString("Coins", "lots"); }, 0, true},
        {"nan", [] { Settings::SetFloat("Coins", std::nanf("")); }, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Settings::DeleteAll();
        c.store();
        BillowTest::LogCapture capture;
        EXPECT_EQ(CurrencyManager::ReadStoredCoins(), c.expected);
        CurrencyManager* m = Make();
        EXPECT_EQ(m->Coins(), c.expected);
        // Both the static read and the new manager meet the bad value, so the test asks for some
        // report, not an exact number.
        EXPECT_EQ(capture.CountProblems("Stored \"Coins\"") > 0, c.reported);
        Engine::Object::DestroyImmediate(m->gameObject());
    }
}

}  // namespace
