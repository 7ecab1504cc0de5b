// What a call through the native bridge costs: argument checks, conversion and the lookup by
// name, against calling the same function directly.
#include <benchmark/benchmark.h>

#include "platform/NativeBridge.h"
#include "platform/NativeClass.h"
#include "platform/NativeClassBuilder.h"

using namespace Platform;

namespace {

class Box final : public NativeObject {
public:
    Box() : NativeObject("bench.Box") {}
    int64_t Add(int64_t n) { return value += n; }
    int64_t value = 0;
};

const bool registered = NativeClassBuilder<Box>("bench.Box")
                            .Constructor([] { return std::make_shared<Box>(); })
                            .StaticMethod("twice", [](int64_t n) { return 2 * n; })
                            .Method("add", &Box::Add)
                            .Register();

void BM_DirectCall(benchmark::State& state) {
    Box box;
    for (auto _ : state) benchmark::DoNotOptimize(box.Add(1));
}
BENCHMARK(BM_DirectCall);

void BM_StaticCallThroughHandle(benchmark::State& state) {
    NativeClass cls("bench.Box");
    NativeArgs args = Args(21);
    for (auto _ : state) benchmark::DoNotOptimize(cls.CallStatic("twice", args));
}
BENCHMARK(BM_StaticCallThroughHandle);

void BM_StaticCallLookingUpTheClass(benchmark::State& state) {
    NativeArgs args = Args(21);
    for (auto _ : state)
        benchmark::DoNotOptimize(NativeClass("bench.Box").CallStatic("twice", args));
}
BENCHMARK(BM_StaticCallLookingUpTheClass);

void BM_ObjectMethod(benchmark::State& state) {
    NativeObjectPtr box = NativeClass("bench.Box").New().AsObject();
    NativeArgs args = Args(1);
    for (auto _ : state) benchmark::DoNotOptimize(box->Call("add", args));
}
BENCHMARK(BM_ObjectMethod);

// A failure already logged once: what a caller pays for probing a missing class.
void BM_MissingClass(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(NativeClass("bench.Missing").CallStatic("f"));
}
BENCHMARK(BM_MissingClass);

}  // namespace
