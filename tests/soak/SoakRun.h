#pragma once
// A long run of the game followed while it goes: its event log read as it is written, its
// peak resident memory read from the kernel as each level ends, and a hook at each level's
// end where a test puts a fault in or takes it out.
//
// The memory comes from outside the game (VmHWM of /proc/PID/status, read as soon as the
// level's end record is in the log, and the kernel's own account from wait4 for a level that
// ended as the run did), so the game's log stays the same from run to run and the figure is
// the kernel's, not the game's idea of it.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "soak/LogFollower.h"
#include "support/GameRun.h"

namespace BillowTest {

class SoakRun {
public:
    struct LevelMark {
        int level = 0;           // levels finished
        long peakRssKb = -1;     // the process's peak resident set by then
        double wallSeconds = 0;  // since the start
    };

    // `command`: the program (an absolute path) and its arguments. The game's stderr goes to
    // `errFile`; `eventLog` is the log it was told to write.
    SoakRun(std::vector<std::string> command, const std::string& eventLog,
            const std::string& errFile);

    // Follows the run until it ends, or kills it after `limitSeconds` of real time. The hook
    // runs on the test's thread as the n-th level end (n from 1) is read. The exit code, -1
    // when it did not exit on its own.
    int Follow(int limitSeconds, const std::function<void(int level)>& atLevelEnd = {});

    const std::vector<nlohmann::json>& records() const { return records_; }
    const std::vector<LevelMark>& levels() const { return levels_; }
    // The peak resident set when `level` levels had ended; -1 when the run did not get there.
    long PeakRssKbAt(int level) const;
    double wallSeconds() const { return wallSeconds_; }
    pid_t pid() const { return process_->pid(); }

    // VmHWM of a running process, in kB; -1 when it cannot be read (gone, a zombie).
    static long PeakRssKb(pid_t pid);

private:
    std::unique_ptr<RunningProcess> process_;
    LogFollower follower_;
    std::vector<nlohmann::json> records_;
    std::vector<LevelMark> levels_;
    double wallSeconds_ = 0;
};

}  // namespace BillowTest
