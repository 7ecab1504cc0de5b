/*
 * Cuts an integer down to its leading digits, a few decimals and a letter for the thousands; up to
 * three characters stay as they are.
 */
#include "store/MoneyConverter.h"

#include <algorithm>
#include <cmath>

namespace Game {

std::string MoneyConverter::ReturnIdleMoneyString(int moneyValue, int decimalLength,
                                                  const std::string& prefix) {
    const std::string s = std::to_string(moneyValue);
    const int n = int(s.size());
    if (n <= 3) return prefix + s;
    // For 12345, n is 5, so g is 1, k is 1 and h is 2: "12", then digits 2 to 4, "34", then "K".
    const float a = float(n - 1) / 3.0f;
    const int g = int(std::floor(a));
    const int k = int(std::lround((a - float(g)) * 3.0f));
    const int h = k + 1;
    std::string out = prefix + s.substr(0, size_t(h)) + ".";
    const int end = std::min(std::max(h + decimalLength, h), n - 1);
    if (end > h) out += s.substr(size_t(h), size_t(end - h));
    out += g == 1 ? "K" : g == 2 ? "M" : g == 3 ? "B" : "X";
    return out;
}

}  // namespace Game
