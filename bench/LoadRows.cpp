// Figures of factory creation: a warm synchronous Create against opening the
// same modules and calling their entry points, and asynchronous Create against
// synchronous with registrations that take 20 ms.
#include "Rows.h"
#include "Setup.h"

#include "support/RecordingRegistrator.h"

#include <dlfcn.h>

#include <stdexcept>

namespace Tarvex::Bench {
namespace {

using namespace Proc;
using Core::PluginLoader;

// What Create does at the least: open each module and call its entry points.
void OpenAndRegister(const std::vector<std::string>& files)
{
    Testing::RecordingRegistrator registrator;
    for (const std::string& file : files) {
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            throw std::runtime_error(dlerror());
        }
        if (auto* entry = reinterpret_cast<void (*)(IFilterFactoryRegistrator*)>(dlsym(module, "FilterRegistrator"))) {
            entry(&registrator);
        }
        if (auto* entry = reinterpret_cast<void (*)(IAlgorithmFactoryRegistrator*)>(dlsym(module, "AlgorithmRegistrator"))) {
            entry(&registrator);
        }
        dlclose(module);
    }
}

double MsOf(const std::chrono::steady_clock::duration& duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

} // namespace

void AddLoadRows(std::vector<Row>& rows)
{
    std::vector<std::string> files;
    for (const std::string& name : FilterFactory::GetPluginList()) {
        files.push_back(std::string(BENCH_LOAD_DIR) + "/lib" + name + ".so");
    }
    UsePlugins(BENCH_LOAD_DIR, PluginLoader::LoadMode::Synchronous);
    rows.push_back({"warm sync Create (4 modules x 30 creators, INFO filtered) vs dlopen+entry points",
                    RatioRepeats(11, 300, [] { benchmark::DoNotOptimize(CreateFactory()); }, [&] { OpenAndRegister(files); }), "x", "<= 2x",
                    AtMost(2)});

    UsePlugins(BENCH_SLOW_DIR, PluginLoader::LoadMode::Synchronous);
    std::vector<double> returned;
    std::vector<double> completed;
    for (int repeat = 0; repeat < 5; ++repeat) {
        UsePlugins(BENCH_SLOW_DIR, PluginLoader::LoadMode::Synchronous);
        auto start = std::chrono::steady_clock::now();
        CreateFactory();
        const double sync = MsOf(std::chrono::steady_clock::now() - start);

        UsePlugins(BENCH_SLOW_DIR, PluginLoader::LoadMode::Asynchronous);
        start = std::chrono::steady_clock::now();
        FilterFactoryPtr factory = CreateFactory();
        returned.push_back(MsOf(std::chrono::steady_clock::now() - start) / sync);
        PluginLoader& loader = PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP);
        for (const std::string& name : FilterFactory::GetPluginList()) {
            loader.GetPluginState(name);
        }
        PluginLoader::Instance(std::string()).GetPluginState("FiltersCodec");
        completed.push_back(MsOf(std::chrono::steady_clock::now() - start) / sync);
        factory.reset();
    }
    rows.push_back({"async Create return vs sync Create (4 modules, 20 ms registrations)", returned, "x", "<= 0.05x", AtMost(0.05)});
    rows.push_back({"async load to completion vs sync", completed, "x", "<= 0.30x", AtMost(0.30)});
}

} // namespace Tarvex::Bench
