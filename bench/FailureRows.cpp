// Figures of failed lookups: a raised and caught miss against a plain throw,
// the first miss in a fresh process, and the memory that call stacks keep.
#include "Rows.h"
#include "Setup.h"

#include "Proc/Filters/Exceptions/Exceptions.h"

#include <boost/config.hpp>

#include <dlfcn.h>

#include <iostream>
#include <stdexcept>

namespace Tarvex::Bench {
namespace {

using namespace Proc;

constexpr double kMiB = 1024.0 * 1024.0;
constexpr int kLateModules = 20;

// Kept out of line so that the exception unwinds through a real frame before CatchPlain handles
// it.
BOOST_NOINLINE void ThrowPlain()
{
    throw std::runtime_error("missing for Resize filter was not registered");
}

// The baseline for CatchMiss: the same raise and catch by reference, with no factory involved.
void CatchPlain()
{
    try {
        ThrowPlain();
    } catch (const std::runtime_error& error) {
        benchmark::DoNotOptimize(&error);
    }
}

// The name "missing" makes the lookup raise. Exceptions other than AlgorithmException pass through
// to the caller.
void CatchMiss(IFilterFactory& factory)
{
    try {
        factory.CreateFilterResize(nullptr, "missing");
    } catch (const AlgorithmException& error) {
        benchmark::DoNotOptimize(&error);
    }
}

// Times a single call with no warm-up, because the one-time costs of a first raise are the figure
// wanted here; NsPerCall would average them away.
template <class Op>
double NsOnce(Op&& op)
{
    const auto start = std::chrono::steady_clock::now();
    op();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

using CreateThrough = bool (*)(IFilterFactory*, const std::string&);

// The handle is never closed, so the module stays mapped and the returned pointer stays valid
// until the process ends. RTLD_LOCAL lets each module export the same symbol name without a clash.
CreateThrough OpenLateModule(int index)
{
    const std::string file = std::string(BENCH_LATE_DIR) + "/libBenchLate" + std::to_string(index) + ".so";
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto function = module ? reinterpret_cast<CreateThrough>(dlsym(module, "BenchCreateThrough")) : nullptr;
    if (function == nullptr) {
        throw std::runtime_error("cannot open " + file);
    }
    return function;
}

} // namespace

// Runs one mode per process, since a first raise happens only once in each. The numbers go to
// standard output, where RunChild reads them back in the order printed.
void RunFailureChild(const std::string& mode)
{
    UsePlugins(BENCH_CREATION_DIR, Core::PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr factory = CreateFactory();
    if (mode == "first-throw") {
        // The factory already exists here too, so this child and the first-miss one start from the
        // same loaded modules.
        std::cout << NsOnce(CatchPlain) << '\n';
    } else if (mode == "first-miss") {
        std::cout << NsOnce([&] { CatchMiss(*factory); }) << '\n';
    } else if (mode == "miss-memory") {
        // Taken after the factory is created, so memory used to open the libraries counts on both
        // sides of the ratio.
        const double before = ResidentBytes();
        CatchMiss(*factory);
        std::cout << before << ' ' << ResidentBytes() << '\n';
    } else if (mode == "late-modules") {
        // Pays the one-time cost of a first miss before the baseline, so that it isn't charged to
        // the modules.
        CatchMiss(*factory);
        std::vector<CreateThrough> modules;
        for (int index = 0; index < kLateModules; ++index) {
            modules.push_back(OpenLateModule(index));
            // Calling through each module before the baseline keeps the memory touched by that
            // first call out of the growth.
            modules.back()(factory.get(), "first");
        }
        const double before = ResidentBytes();
        for (const CreateThrough createThrough : modules) {
            createThrough(factory.get(), "missing");
        }
        // Growth of 10 MiB over the 20 modules prints 0.5.
        std::cout << (ResidentBytes() - before) / kLateModules / kMiB << '\n';
    } else {
        throw std::invalid_argument("unknown child mode " + mode);
    }
}

void AddFailureRows(std::vector<Row>& rows)
{
    UsePlugins(BENCH_CREATION_DIR, Core::PluginLoader::LoadMode::Synchronous);
    const FilterFactoryPtr factory = CreateFactory();
    // RatioRepeats warms both sides with 201 calls first, so this row shows the steady cost,
    // without the first miss.
    rows.push_back({"failed typed lookup raised+caught vs plain runtime_error throw+catch",
                    RatioRepeats(11, 2000, [&] { CatchMiss(*factory); }, CatchPlain), "x", "<= 5x", AtMost(5)});

    constexpr int kProcesses = 5;
    // Each repeat starts two new processes. A plain throw of 20000 ns and a miss of 1000000 ns
    // give 50x.
    rows.push_back({"first failed lookup in a process vs first plain throw", Repeat(kProcesses, [] {
                        const double plain = RunChild("first-throw").at(0);
                        return RunChild("first-miss").at(0) / plain;
                    }),
                    "x", "<= 200x", AtMost(200)});
    rows.push_back({"process memory after first failed lookup vs after opening the libraries", Repeat(kProcesses, [] {
                        const std::vector<double> resident = RunChild("miss-memory");
                        return resident.at(1) / resident.at(0);
                    }),
                    "x", "<= 1.5x", AtMost(1.5)});
    rows.push_back({"call-stack memory per module loaded later and raised through (MiB)", Repeat(kProcesses, [] { return RunChild("late-modules").at(0); }),
                    "", "<= 1", AtMost(1)});
}

} // namespace Tarvex::Bench
