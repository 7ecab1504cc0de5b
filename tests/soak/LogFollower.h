#pragma once
// Reads an event log while the run that writes it goes on: every Poll hands over the records
// completed since the last one. A line still being written waits for the next Poll; a
// complete line that is not JSON is an error of the run's (std::runtime_error).

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace BillowTest {

class LogFollower {
public:
    explicit LogFollower(std::string path) : path_(std::move(path)) {}

    std::vector<nlohmann::json> Poll();

private:
    std::string path_;
    uint64_t offset_ = 0;
    std::string partial_;
};

}  // namespace BillowTest
