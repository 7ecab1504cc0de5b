/*
 * Reads back what a run left on disk and controls a child process while it runs. The two readers
 * treat damage differently: a broken event log throws, while the settings reader reports trouble
 * in the fields of its result. For the child, Running is the central step: it polls, and on the
 * first call after the end it collects the status that Signal, Wait and the accessors rely on.
 * Once reaped_ is set the pid is not used again, since the kernel may give it to another process.
 */
#include "support/GameRun.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

// POSIX leaves this declaration to the program; passing it to posix_spawn gives the child the
// test's environment.
extern char** environ;

namespace BillowTest {

// A missing file yields an empty list, because the read loop never starts.
std::vector<nlohmann::json> ReadEventLog(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool torn = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // A bad line is judged only when another non-empty line follows. Good, bad gives one
        // record; good, bad, good throws at the third line.
        if (torn) throw std::runtime_error(path + ": a line that is not JSON before the last");
        // With exceptions off, a parse failure comes back as a discarded value.
        auto record = nlohmann::json::parse(line, nullptr, false);
        // Only the last line may be torn: a record is written with one write of its own.
        if (record.is_discarded()) {
            torn = true;
            continue;
        }
        out.push_back(std::move(record));
    }
    return out;
}

// Each record must be a JSON object, as value() throws on other kinds.
std::vector<nlohmann::json> RecordsOfType(const std::vector<nlohmann::json>& records,
                                          const std::string& type) {
    std::vector<nlohmann::json> out;
    for (const auto& r : records)
        if (r.value("type", "") == type) out.push_back(r);
    return out;
}

// A key stored as text or as a floating-point number, even 3.0, gives `otherwise`, just like a
// missing key.
int StoredSettingsFile::Int(const std::string& key, int otherwise) const {
    auto it = values.find(key);
    return it != values.end() && it->second.is_number_integer() ? it->second.get<int>() : otherwise;
}

StoredSettingsFile ReadStoredSettings(const std::string& dataDir) {
    StoredSettingsFile f;
    sqlite3* db = nullptr;
    const std::string path = dataDir + "/settings.db";
    // Read-only, so a missing database is not created and `opened` stays false.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, so it is closed here too;
        // closing null does nothing.
        sqlite3_close(db);
        return f;
    }
    f.opened = true;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK) {
        // A sound file gives the single row "ok"; otherwise each row is a problem, and they are
        // joined with "; ".
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (!f.integrity.empty()) f.integrity += "; ";
            f.integrity += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
    } else {
        f.integrity = sqlite3_errmsg(db);
    }
    // Finalized before `st` is reused; finalizing null after a failed prepare is harmless.
    sqlite3_finalize(st);
    if (sqlite3_prepare_v2(db, "SELECT key, value FROM settings", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            switch (sqlite3_column_type(st, 1)) {
                case SQLITE_INTEGER:
                    f.values[key] = sqlite3_column_int64(st, 1);
                    break;
                case SQLITE_FLOAT:
                    f.values[key] = sqlite3_column_double(st, 1);
                    break;
                case SQLITE_NULL:
                    f.values[key] = nullptr;
                    break;
                default:
                    // The explicit length keeps any bytes after an embedded zero.
                    f.values[key] =
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                    size_t(sqlite3_column_bytes(st, 1)));
            }
        }
    } else if (f.integrity == "ok") {
        // Replaces only an "ok" verdict, so that damage already described is not overwritten.
        f.integrity = std::string("no settings table: ") + sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return f;
}

RunningProcess::RunningProcess(const std::string& exe, const std::vector<std::string>& args,
                               const std::string& errFile) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The array borrows the strings' own buffers, which outlive the spawn call. By convention the
    // program comes first, and the list must end in null.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pid is unspecified after a failed spawn, so it is set to -1; the throw waits until the
    // file actions are released.
    if (posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&fa);
    if (pid_ < 0) throw std::runtime_error("cannot start " + exe);
}

// Waiting after the kill collects the child, which would otherwise remain a zombie while the tests
// run.
RunningProcess::~RunningProcess() {
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
}

bool RunningProcess::Running() {
    if (reaped_) return false;
    int status = 0;
    rusage usage{};
    // WNOHANG makes wait4 return 0 at once while the child lives. The status can be collected only
    // once, so everything needed from it is saved below.
    if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return true;
    reaped_ = true;
    maxRssKb_ = usage.ru_maxrss;
    // An exit with code 3 gives exitCode_ 3 and termSignal_ 0; death by SIGKILL gives -1 and 9.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    termSignal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return false;
}

bool RunningProcess::Signal(int signal) {
    // Running goes first, so a child that has already ended is collected and its old pid is not
    // signalled.
    return Running() && kill(pid_, signal) == 0;
}

// For a child already collected this returns the saved code without sleeping, so Wait(0) can be
// used to fetch it.
int RunningProcess::Wait(int timeoutSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (Running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            int status = 0;
            // Can block without a limit of its own, because SIGKILL cannot be caught or ignored.
            waitpid(pid_, &status, 0);
            reaped_ = true;
            termSignal_ = SIGKILL;
            exitCode_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return exitCode_;
}

}  // namespace BillowTest
