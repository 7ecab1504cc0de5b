#pragma once
// What whole-game tests read back from a run of `billow`: its event log and its stored
// settings; and a run that goes on in the background while the test does something to it
// (stops its backend, kills it).

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace BillowTest {

// The records of an event log. A torn last line (a killed run) is left out; any other line
// that is not JSON is an error of the test's (std::runtime_error).
std::vector<nlohmann::json> ReadEventLog(const std::string& path);

// The records of one type, in order.
std::vector<nlohmann::json> RecordsOfType(const std::vector<nlohmann::json>& records,
                                          const std::string& type);

// The stored settings a run left in `dataDir`/settings.db, read without the game's code.
struct StoredSettingsFile {
    bool opened = false;
    std::string integrity;  // what SQLite's integrity check says ("ok" for a sound file)
    std::map<std::string, nlohmann::json> values;  // numbers as numbers, texts as texts
    int Int(const std::string& key, int otherwise = 0) const;
};
StoredSettingsFile ReadStoredSettings(const std::string& dataDir);

// A program started without waiting for it; killed (SIGKILL) when the object goes.
class RunningProcess {
public:
    // Output goes to `errFile` (stderr) and /dev/null (stdout).
    RunningProcess(const std::string& exe, const std::vector<std::string>& args,
                   const std::string& errFile);
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool Running();
    // Sends `signal`; false when the process had already ended.
    bool Signal(int signal);
    // Waits at most `timeoutSeconds` (then kills it); the exit code, -1 when it did not exit
    // normally (killed by a signal).
    int Wait(int timeoutSeconds);
    // The signal that ended it, 0 when it exited.
    int termSignal() const { return termSignal_; }
    // The largest resident set it had (kB), once it ended and was waited for by Running or
    // Wait; -1 before.
    long maxRssKb() const { return maxRssKb_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int exitCode_ = -1;
    int termSignal_ = 0;
    long maxRssKb_ = -1;
};

}  // namespace BillowTest
