// Cost of a typed creation: a hit at the end of an eight-entry list, a miss
// (which raises with a call stack), and hits from two threads at once, where
// the registry mutex taken around each lookup is shared.

#include "Proc/Filters/Exceptions/Exceptions.h"
#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

#include <benchmark/benchmark.h>
#include <glog/logging.h>

namespace {

using namespace Tarvex::Proc;

IFilterFactory& Factory()
{
    static const FilterFactoryPtr factory = [] {
        Tarvex::Core::PluginLoader& loader = Tarvex::Core::PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP);
        loader.SetPluginDir(Tarvex::ioPath(BENCH_PLUGIN_DIR));
        loader.SetLoadMode(Tarvex::Core::PluginLoader::LoadMode::Synchronous);
        static const FactoryDataVideoPtr noFactoryDataVideo; // the factory refers to this pointer object
        return FilterFactory::Create({}, noFactoryDataVideo, {});
    }();
    return *factory;
}

void TypedHit(benchmark::State& state)
{
    IFilterFactory& factory = Factory();
    const StreamVideoPtr input;
    const std::string implName = "resize7";
    for (auto _ : state) {
        benchmark::DoNotOptimize(factory.CreateFilterResize(input, implName));
    }
}
BENCHMARK(TypedHit);
BENCHMARK(TypedHit)->Threads(2)->UseRealTime();

void TypedMiss(benchmark::State& state)
{
    IFilterFactory& factory = Factory();
    const StreamVideoPtr input;
    const std::string implName = "missing";
    for (auto _ : state) {
        try {
            factory.CreateFilterResize(input, implName);
        } catch (const AlgorithmException& error) {
            benchmark::DoNotOptimize(&error);
        }
    }
}
BENCHMARK(TypedMiss);

} // namespace

int main(int argc, char** argv)
{
    FLAGS_minloglevel = google::GLOG_WARNING;
    google::InitGoogleLogging(argv[0]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
