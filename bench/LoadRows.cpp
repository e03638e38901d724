// Figures of factory creation: a warm synchronous Create against opening the
// same modules and calling their entry points, asynchronous Create (its
// return and the loads' completion) against synchronous with registrations
// that take 20 ms and with 200 extra modules, and typed creation while
// modules still register.
#include "Rows.h"
#include "Setup.h"

#include "support/RecordingRegistrator.h"

#include <Tarvex/Proc/Config.h>

#include <dlfcn.h>

#include <iostream>
#include <stdexcept>
#include <string>
#include <thread>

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
        if (auto* entry = reinterpret_cast<void (*)(IFilterFactoryRegistrator*)>(dlsym(module, EntryPointNames::FILTER_REGISTRATOR))) {
            entry(&registrator);
        }
        if (auto* entry = reinterpret_cast<void (*)(IAlgorithmFactoryRegistrator*)>(dlsym(module, EntryPointNames::ALGORITHM_REGISTRATOR))) {
            entry(&registrator);
        }
        dlclose(module);
    }
}

double MsOf(const std::chrono::steady_clock::duration& duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

void WaitForLoads()
{
    for (const std::string& group : {CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, std::string()}) {
        if (!PluginLoader::Instance(group).WaitForPendingLoads(std::chrono::seconds(60)).empty()) {
            throw std::runtime_error("a bench module is still loading after a minute");
        }
    }
}

void SetExtraPlugins(const std::vector<std::string>& names)
{
    for (const std::string& group : {CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, std::string()}) {
        PluginLoader::Instance(group).SetExtraPlugins(names);
    }
}

// Asynchronous Create against synchronous with the load modules and 200 extra
// modules, each the first Create of a fresh process, as a host makes it: the
// asynchronous one opens none of the modules itself. The ratios of Create's
// return, and of the loads' completion, against the synchronous Create; and
// of the completion against a synchronous Create that the process runs on a
// thread it starts for it, which shows what the tasks add to what any thread
// of their own costs.
struct ManyModulesRatios {
    std::vector<double> returned;
    std::vector<double> completed;
    std::vector<double> completedVsThread;
};

ManyModulesRatios ManyModulesAsyncVsSync()
{
    ManyModulesRatios ratios;
    // Fresh processes differ by up to a fifth from one to the next: the
    // median of 15 of each moves less from run to run than that of 5.
    for (int repeat = 0; repeat < 15; ++repeat) {
        const double sync = RunChild("load-many-sync").at(0);
        const double syncOnThread = RunChild("load-many-sync-on-thread").at(0);
        const std::vector<double> async = RunChild("load-many-async");
        ratios.returned.push_back(async.at(0) / sync);
        ratios.completed.push_back(async.at(1) / sync);
        ratios.completedVsThread.push_back(async.at(1) / syncOnThread);
    }
    return ratios;
}

// Typed creation while 4 modules register asynchronously, one registration
// every 100 microseconds each, against the same creation once they are done.
std::vector<double> CreationDuringRegistrations()
{
    constexpr int kCalls = 100000;
    const std::string first = ImplNames::DEFAULT;
    std::vector<double> ratios;
    for (int repeat = 0; repeat < 5; ++repeat) {
        UsePlugins(BENCH_REGISTERING_DIR, PluginLoader::LoadMode::Asynchronous);
        const FilterFactoryPtr factory = CreateFactory();
        const auto create = [&] { benchmark::DoNotOptimize(factory->CreateFilterResize(nullptr, first)); };
        for (bool found = false; !found;) {
            try {
                create();
                found = true;
            } catch (const AlgorithmException&) {
            }
        }
        const double during = NsPerCall(kCalls, create);
        if (PluginLoader::Instance(CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP).WaitForPendingLoads(std::chrono::milliseconds(0)).empty()) {
            throw std::runtime_error("the modules finished registering before the creations did");
        }
        WaitForLoads();
        ratios.push_back(during / NsPerCall(kCalls, create));
    }
    return ratios;
}

} // namespace

void RunLoadChild(const std::string& mode)
{
    if (mode != "load-many-sync" && mode != "load-many-sync-on-thread" && mode != "load-many-async") {
        throw std::invalid_argument("unknown child mode " + mode);
    }
    const bool async = mode == "load-many-async";
    UsePlugins(BENCH_LOAD_DIR, async ? PluginLoader::LoadMode::Asynchronous : PluginLoader::LoadMode::Synchronous);
    std::vector<std::string> extra;
    for (int index = 1; index <= 200; ++index) {
        extra.push_back("BenchExtra" + std::to_string(index));
    }
    SetExtraPlugins(extra);
    const auto start = std::chrono::steady_clock::now();
    FilterFactoryPtr factory;
    if (mode == "load-many-sync-on-thread") {
        std::thread([&factory] { factory = CreateFactory(); }).join();
    } else {
        factory = CreateFactory();
    }
    std::cout << MsOf(std::chrono::steady_clock::now() - start) << '\n';
    WaitForLoads();
    std::cout << MsOf(std::chrono::steady_clock::now() - start) << '\n';
}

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
    rows.push_back({"async load to completion vs sync (4 modules, 20 ms registrations)", completed, "x", "<= 0.30x", AtMost(0.30)});
    const ManyModulesRatios many = ManyModulesAsyncVsSync();
    rows.push_back({"async Create return vs sync Create (4 modules + 200 extra modules)", many.returned, "x", "<= 0.05x", AtMost(0.05)});
    rows.push_back({"async load to completion vs sync, 4 modules + 200 quick extra modules", many.completed, "x", "<= 1.0x", AtMost(1.0)});
    rows.push_back({"  the same vs sync Create on a thread of its own", many.completedVsThread, "x", "-", nullptr});
    rows.push_back({"typed creation while 4 modules register asynchronously vs after loading", CreationDuringRegistrations(), "x", "<= 1.2x",
                    AtMost(1.2)});
}

} // namespace Tarvex::Bench
