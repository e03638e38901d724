// TryToLoadModule of one module from 16 threads at once, in both load modes:
// every call returns normally, as the module loads every time.
#include "StressSupport.h"

#include <atomic>

namespace Tarvex::Testing::Stress {
namespace {

constexpr int kMaxCallsPerThread = 50;

class TryToLoadModuleStressTest : public testing::TestWithParam<PluginLoader::LoadMode> {};

TEST_P(TryToLoadModuleStressTest, EveryCallFrom16ThreadsReturnsNormally)
{
    const Watchdog watchdog(kLimit, "TryToLoadModule on 16 threads");
    UsePlugins("registering", GetParam());

    std::atomic<long long> calls{0};
    std::atomic<int> failures{0};
    const Budget budget;
    RunOnThreads(kThreads, [&] {
        for (int count = 0; count < kMaxCallsPerThread && !budget.Spent(); ++count) {
            try {
                FilterFactory::TryToLoadModule("FiltersGpu");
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

INSTANTIATE_TEST_SUITE_P(Modes, TryToLoadModuleStressTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const auto& info) { return info.param == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous"; });

} // namespace
} // namespace Tarvex::Testing::Stress
