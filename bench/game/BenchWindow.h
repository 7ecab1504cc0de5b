#pragma once
// The window and OpenGL renderer of the game's windowed benchmarks: one per process, made by
// the first benchmark that asks, with the screen set to its size. Without a display (or
// without OpenGL 3.3) the benchmark is skipped with the reason and null is returned.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/render/Screen.h"
#include "engine/render/gl/GLRenderer.h"
#include "engine/window/Window.h"

namespace BillowBench {

inline Engine::GLRenderer* BenchWindow(benchmark::State& state) {
    auto skip = [&state](const std::string& why) -> Engine::GLRenderer* {
        state.SkipWithError(why.c_str());
        for (auto _ : state) {
        }
        return nullptr;
    };
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) return skip("no display: run under xvfb-run");
    static std::unique_ptr<Engine::Window> window;
    static std::unique_ptr<Engine::GLRenderer> gl;
    static std::string why;
    if (!window) {
        Engine::WindowOptions o;
        o.title = "Billow game benchmark";
        o.vsync = false;
        o.resizable = false;
        window = Engine::Window::Create(o, &why);
        if (window) gl = Engine::GLRenderer::Create([w = window.get()] { w->SwapBuffers(); }, &why);
    }
    if (!gl) return skip("no OpenGL window: " + why);
    Engine::Screen::SetResolution(window->pixelWidth(), window->pixelHeight());
    return gl.get();
}

}  // namespace BillowBench
