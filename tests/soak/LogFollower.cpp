/*
 * Each Poll reopens the log at the byte where the last one stopped, adds the new bytes to the kept
 * tail and parses every piece that ends in a newline.
 */
#include "soak/LogFollower.h"

#include <cstdio>
#include <stdexcept>

namespace BillowTest {

std::vector<nlohmann::json> LogFollower::Poll() {
    std::vector<nlohmann::json> out;
    FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) return out;  // not made yet
    if (std::fseek(f, static_cast<long>(offset_), SEEK_SET) == 0) {
        char buffer[1 << 16];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
            offset_ += n;
            partial_.append(buffer, n);
        }
    }
    std::fclose(f);
    size_t begin = 0;
    for (size_t end; (end = partial_.find('\n', begin)) != std::string::npos; begin = end + 1) {
        try {
            out.push_back(nlohmann::json::parse(partial_.begin() + long(begin),
                                                partial_.begin() + long(end)));
        } catch (const nlohmann::json::exception& e) {
            throw std::runtime_error(path_ + ": a record that is not JSON (" + e.what() + ")");
        }
    }
    // Keeps what follows the last newline for the next call; with no newline, begin is 0 and
    // nothing is erased.
    partial_.erase(0, begin);
    return out;
}

}  // namespace BillowTest
