// Cost of a call-stack capture, and of a lookup that finds its creator
// against one that fails (and so raises with a captured stack).
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Exception.h>
#include <Tarvex/Proc/IFilterFactory.h>

#include <benchmark/benchmark.h>

#include <boost/config.hpp>

#include <string>

namespace {

using namespace Tarvex::Proc;

// Captures at the given depth of nested calls below the benchmark loop.
BOOST_NOINLINE void CaptureAtDepth(int depth, std::string& stack)
{
    if (depth > 0) {
        CaptureAtDepth(depth - 1, stack);
        benchmark::ClobberMemory();
    } else {
        stack = Tarvex::GetCallStack();
    }
}

void BM_GetCallStack(benchmark::State& state)
{
    std::string stack;
    for (auto _ : state) {
        CaptureAtDepth(static_cast<int>(state.range(0)), stack);
        benchmark::DoNotOptimize(stack);
    }
}
BENCHMARK(BM_GetCallStack)->Arg(0)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond);

boost::intrusive_ptr<IFilterResize> CreateNothing(const StreamVideoPtr&, const EffectFactoryPtr&)
{
    return {};
}

// A registry as full as a kind gets with the sample plugins and then some.
CreatorList<FilterResizeCreator> Registry()
{
    CreatorList<FilterResizeCreator> registry;
    for (int i = 0; i < 8; ++i) {
        registry.emplace_back("Resize" + std::to_string(i), CreateNothing);
    }
    return registry;
}

void BM_GetHit(benchmark::State& state)
{
    const auto registry = Registry();
    const std::string implName = "Resize7";
    for (auto _ : state) {
        benchmark::DoNotOptimize(Get(registry, "Resize filter", implName));
    }
}
BENCHMARK(BM_GetHit);

void BM_GetDefault(benchmark::State& state)
{
    const auto registry = Registry();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Get(registry, "Resize filter", ImplNames::DEFAULT));
    }
}
BENCHMARK(BM_GetDefault);

void BM_GetMiss(benchmark::State& state)
{
    const auto registry = Registry();
    const std::string implName = "Missing";
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Get(registry, "Resize filter", implName));
        } catch (const AlgorithmException& e) {
            benchmark::DoNotOptimize(&e);
        }
    }
}
BENCHMARK(BM_GetMiss)->Unit(benchmark::kMicrosecond);

} // namespace
