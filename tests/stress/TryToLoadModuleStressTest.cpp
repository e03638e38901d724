// TryToLoadModule of one module from 16 threads at once, in both load modes:
// every call returns normally, as the module loads every time. FiltersCodec
// is loaded meanwhile through the same loader by the algorithm factory each
// call makes, with another entry point: each call answers with its own load.
#include "StressSupport.h"

#include <atomic>
#include <string>
#include <tuple>

namespace Tarvex::Testing::Stress {
namespace {

constexpr int kMaxCallsPerThread = 50;

class TryToLoadModuleStressTest : public testing::TestWithParam<std::tuple<PluginLoader::LoadMode, std::string>> {};

TEST_P(TryToLoadModuleStressTest, EveryCallFrom16ThreadsReturnsNormally)
{
    const Watchdog watchdog(kLimit, "TryToLoadModule on 16 threads");
    // Named, not bound: the threads' lambda uses module, and clang before 16
    // captures no structured binding.
    const PluginLoader::LoadMode mode = std::get<0>(GetParam());
    const std::string& module = std::get<1>(GetParam());
    UsePlugins("registering", mode);

    std::atomic<long long> calls{0};
    std::atomic<int> failures{0};
    const Budget budget;
    RunOnThreads(kThreads, [&] {
        for (int count = 0; count < kMaxCallsPerThread && !budget.Spent(); ++count) {
            try {
                FilterFactory::TryToLoadModule(module);
            } catch (const FilterException& error) {
                if (++failures <= 5) {
                    ADD_FAILURE() << DescriptionOf(error);
                }
            }
            ++calls;
        }
    });
    EmptyGroupLoader().GetPluginState("FiltersGpu");
    EmptyGroupLoader().GetPluginState("FiltersCodec");

    EXPECT_EQ(failures, 0);
    ReportOperations("calls", calls);
}

INSTANTIATE_TEST_SUITE_P(Modes, TryToLoadModuleStressTest,
                         testing::Combine(testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                                          testing::Values(std::string("FiltersGpu"), std::string("FiltersCodec"))),
                         [](const auto& info) {
                             const std::string mode = std::get<0>(info.param) == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous";
                             return std::get<1>(info.param) == "FiltersGpu" ? mode : mode + "_FiltersCodec";
                         });

} // namespace
} // namespace Tarvex::Testing::Stress
