/*
 * Starts a child program with posix_spawn and polls for its end, so a hang ends in a kill and does
 * not block the test run. The child writes to two files in a fresh temporary folder rather than to
 * pipes, so a long output cannot stall it while the parent only waits. RunProcess reads both files
 * once the child has been reaped, then removes them and the folder.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace BillowTest {
namespace {
// The program started is built like the test: under a sanitizer it runs several times slower,
// and the time limit is there to catch a hang, not to measure speed.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 4;
#else
constexpr int kSlowdown = 1;
#endif

std::string Slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}
}  // namespace

std::string MakeTempDir(const std::string& prefix) {
    std::string tmpl = (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    tmpl += "/" + prefix + "XXXXXX";
    // mkdtemp overwrites the six X characters in place, so it needs a writable copy that ends in a
    // null character.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* dir = mkdtemp(buf.data());
    return dir ? std::string(dir) : std::string();
}

ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args,
                         int timeoutSeconds) {
    ProcessResult r;
    std::string dir = MakeTempDir("billow-proc-");
    std::string outPath = dir + "/out", errPath = dir + "/err";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        r.err = "spawn failed";
        return r;
    }
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds * kSlowdown);
    int status = 0;
    for (;;) {
        // With WNOHANG the call returns 0 at once while the child still runs, which leaves room
        // for the deadline check below.
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            // The killed child still has to be reaped. A death by signal is not a normal exit, so
            // exitCode keeps its -1.
            waitpid(pid, &status, 0);
            r.err = "timed out\n";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    r.out = Slurp(outPath);
    // Appended, so the "timed out" line stays ahead of whatever the child wrote before it was
    // killed.
    r.err += Slurp(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    rmdir(dir.c_str());
    return r;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream f(path);
    std::vector<std::string> lines;
    // Blank lines are dropped, so an index in the result need not match the line number in the
    // file.
    for (std::string line; std::getline(f, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

}  // namespace BillowTest
