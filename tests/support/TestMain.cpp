#include <gtest/gtest.h>

#include "engine/core/Console.h"
#include "engine/core/MainThreadQueue.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests assert on what is logged through listeners; echo only errors to keep output short.
    Engine::Console::SetEchoLevel(Engine::LogLevel::Error);
    Engine::MainThreadQueue::BindMainThread();
    return RUN_ALL_TESTS();
}
