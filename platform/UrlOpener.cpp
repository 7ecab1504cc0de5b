/*
 * Starts the desktop's opener as a child process for a link that passes the address check, unless
 * the run is headless. The program name sits behind a mutex and is copied out before the spawn.
 * Open returns once the child is started, and a detached thread collects its exit status.
 */
#include "platform/UrlOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "engine/core/Console.h"
#include "engine/io/Application.h"

extern char** environ;

namespace Platform {
namespace {
std::mutex programMutex;
std::string& Program() {
    static std::string p = "xdg-open";
    return p;
}
}  // namespace

void UrlOpener::SetProgram(std::string program) {
    std::lock_guard lock(programMutex);
    Program() = std::move(program);
}

std::string UrlOpener::program() {
    std::lock_guard lock(programMutex);
    return Program();
}

bool UrlOpener::Open(const std::string& url) {
    // Checked here too: this is the one place a link leaves the process.
    if (!Engine::Application::IsAllowedURL(url)) {
        Engine::Console::LogWarning(
            "OpenURL: refused a link that is not http, https, mailto or market");
        return false;
    }
    if (Engine::Application::isBatchMode()) {
        Engine::Console::Log("OpenURL: running headless, the link is not opened");
        return false;
    }
    std::string prog = program();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener must not read the game's input.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char* argv[] = {prog.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // The result is the error number itself, not a flag with errno, which is why strerror gets rc.
    int rc = posix_spawnp(&pid, prog.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        Engine::Console::LogWarning("OpenURL: could not start '" + prog +
                                    "': " + std::strerror(rc));
        return false;
    }
    // Without a wait the finished child would stay as a zombie, and waiting on the calling thread
    // would block it. The pid is captured by value because the thread can outlive this call.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace Platform
