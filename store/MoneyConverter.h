#pragma once
// The short form of an amount the screens show: 12345 reads "12.34K" (digits cut, not rounded).

#include <string>

namespace Game {

class MoneyConverter {
public:
    static std::string ReturnIdleMoneyString(int moneyValue, int decimalLength = 2,
                                             const std::string& moneyStringPrefix = "$");
};

}  // namespace Game
