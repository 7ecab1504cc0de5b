#include "soak/SoakRun.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace BillowTest {

SoakRun::SoakRun(std::vector<std::string> command, const std::string& eventLog,
                 const std::string& errFile)
    : follower_(eventLog) {
    const std::string exe = command.front();
    command.erase(command.begin());
    process_ = std::make_unique<RunningProcess>(exe, command, errFile);
}

long SoakRun::PeakRssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return -1;
}

int SoakRun::Follow(int limitSeconds, const std::function<void(int)>& atLevelEnd) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    for (bool running = true; running;) {
        running = process_->Running();
        // Read after the check: once it has ended, this takes everything it wrote.
        for (nlohmann::json& r : follower_.Poll()) {
            const bool levelEnd = r["type"] == "level_end";
            records_.push_back(std::move(r));
            if (!levelEnd) continue;
            levels_.push_back({int(levels_.size()) + 1, PeakRssKb(pid()), seconds()});
            if (atLevelEnd) atLevelEnd(levels_.back().level);
        }
        if (running && seconds() > limitSeconds) {
            process_->Signal(SIGKILL);
            process_->Wait(10);
            break;
        }
        if (running) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    wallSeconds_ = seconds();
    // Levels that ended as the run did were read after the process was gone: the kernel's
    // account of the whole run is their peak.
    for (LevelMark& m : levels_)
        if (m.peakRssKb < 0) m.peakRssKb = process_->maxRssKb();
    return process_->termSignal() ? -1 : process_->Wait(0);
}

long SoakRun::PeakRssKbAt(int level) const {
    for (const LevelMark& m : levels_)
        if (m.level == level) return m.peakRssKb;
    return -1;
}

}  // namespace BillowTest
