// Figures of call stacks on raises that meet frames not seen before: a raise
// through three modules just opened, and the slowest raise of several threads
// while another thread keeps unloading a module.
#include "Rows.h"
#include "Setup.h"
#include "plugins/Chain.h"

#include "Proc/Filters/Exceptions/Exceptions.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace Tarvex::Bench {
namespace {

using namespace Proc;

constexpr int kChainModules = 3;
constexpr int kRaisingThreads = 8;
constexpr int kRaisesPerThread = 50;

void* Open(const std::string& file)
{
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        throw std::runtime_error("cannot open " + file);
    }
    return module;
}

void CatchMiss(IFilterFactory& factory)
{
    try {
        factory.CreateFilterResize(nullptr, "missing");
    } catch (const AlgorithmException&) {
    }
}

// The three chain modules, opened; the first one's call raises through all.
struct ChainModules {
    Chain chain[kChainModules];

    ChainModules()
    {
        for (int index = 0; index < kChainModules; ++index) {
            const std::string file = std::string(BENCH_CHAIN_DIR) + "/libBenchChain" + std::to_string(index) + ".so";
            chain[index] = {reinterpret_cast<decltype(Chain::raiseThrough)>(dlsym(Open(file), "BenchRaiseThrough")),
                            index + 1 < kChainModules ? &chain[index + 1] : nullptr};
        }
    }

    void Raise(IFilterFactory& factory) const { chain[0].raiseThrough(&factory, "missing", chain[0].next); }
};

// Milliseconds of the first raise through the three chain modules, opened
// after a first failed lookup.
double ChainRaiseMs(IFilterFactory& factory)
{
    CatchMiss(factory);
    const ChainModules chain;
    const auto start = std::chrono::steady_clock::now();
    chain.Raise(factory);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Milliseconds of the slowest of the raises of the threads while another
// thread opens and closes a module without pause; each raise passes through
// the chain modules, which have debug information, when chain is given.
double SlowestRaiseWhileUnloadingMs(IFilterFactory& factory, const ChainModules* chain = nullptr)
{
    const std::string file = std::string(BENCH_CHAIN_DIR) + "/libBenchUnloaded.so";
    std::atomic<bool> done{false};
    std::thread unloader([&] {
        while (!done) {
            dlclose(Open(file));
        }
    });
    std::vector<double> slowest(kRaisingThreads);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kRaisingThreads; ++thread) {
        threads.emplace_back([&factory, &slowest, chain, thread] {
            for (int raise = 0; raise < kRaisesPerThread; ++raise) {
                const auto start = std::chrono::steady_clock::now();
                if (chain != nullptr) {
                    chain->Raise(factory);
                } else {
                    CatchMiss(factory);
                }
                slowest[thread] = std::max(slowest[thread], std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    done = true;
    unloader.join();
    return *std::max_element(slowest.begin(), slowest.end());
}

} // namespace

bool RunCallStackChild(const std::string& mode)
{
    if (mode != "chain-raise") {
        return false;
    }
    UsePlugins(BENCH_CREATION_DIR, Core::PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr factory = CreateFactory();
    std::cout << ChainRaiseMs(*factory) << '\n';
    return true;
}

void AddCallStackRows(std::vector<Row>& rows)
{
    constexpr int kProcesses = 5;
    rows.push_back({"raise through 3 plugin modules not seen before (ms)", Repeat(kProcesses, [] { return RunChild("chain-raise").at(0); }), "",
                    "-", {}});
    UsePlugins(BENCH_CREATION_DIR, Core::PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr factory = CreateFactory();
    rows.push_back({"slowest raise of 8 threads while a module unloads in a loop (ms)", Repeat(kProcesses, [&] { return SlowestRaiseWhileUnloadingMs(*factory); }),
                    "", "<= 50", AtMost(50)});
    const ChainModules chain;
    rows.push_back({"  the same, each raise through 3 modules with debug information (ms)",
                    Repeat(kProcesses, [&] { return SlowestRaiseWhileUnloadingMs(*factory, &chain); }), "", "<= 50", AtMost(50)});
}

} // namespace Tarvex::Bench
