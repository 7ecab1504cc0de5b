#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/core/Console.h"
#include "engine/core/MainThreadQueue.h"

namespace {
// Everything a test program makes in the temporary folder goes into one folder of its own,
// removed when the program ends; the data and cache folders point into it too, so no test
// (and no game it starts) ever touches the user's own folders.
class ProcessFolder {
public:
    ProcessFolder() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/billow-tests-XXXXXX";
        if (!::mkdtemp(pattern.data())) return;
        path_ = pattern;
        ::setenv("TMPDIR", path_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (path_ + "/cache").c_str(), 1);
    }
    ~ProcessFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

private:
    std::string path_;
};
}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ProcessFolder folder;
    // Tests assert on what is logged through listeners; echo only errors to keep output short.
    Engine::Console::SetEchoLevel(Engine::LogLevel::Error);
    Engine::MainThreadQueue::BindMainThread();
    return RUN_ALL_TESTS();
}
