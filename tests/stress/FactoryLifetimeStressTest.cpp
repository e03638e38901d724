// Factories created and released in a loop on several threads while their
// slow modules still load into them: each factory lives until its last load
// is done, and then dies (the sanitizer builds see any use after that).
#include "StressSupport.h"

#include <atomic>

namespace Tarvex::Testing::Stress {
namespace {

constexpr int kHosts = 4;
constexpr int kMaxFactoriesPerHost = 200;

TEST(FactoryLifetimeStressTest, FactoriesReleasedWhileSlowLoadsRunLiveUntilTheirLoadsAreDone)
{
    const Watchdog watchdog(kLimit, "factories released while slow loads run");
    UsePlugins("slow", PluginLoader::LoadMode::Asynchronous);

    const Host host;
    std::atomic<long long> factories{0};
    std::atomic<long long> creations{0};
    const Budget budget;
    RunOnThreads(kHosts, [&] {
        for (int count = 0; count < kMaxFactoriesPerHost && !budget.Spent(); ++count) {
            FilterFactoryPtr factory = host.Create();
            // Mostly before the modules have registered; either outcome is fine.
            try {
                factory->CreateFilterResize(host.video, ImplName("FiltersBase", 0));
            } catch (const AlgorithmException&) {
            }
            ++creations;
            factory.reset();
            ++factories;
        }
    });

    CollectLoads();
    // Every factory is gone with its last load: only the host holds its collaborators.
    EXPECT_EQ(host.effectFactory->GetRefCount(), 1u);
    EXPECT_EQ(host.assLibrary->GetRefCount(), 1u);
    ReportOperations("factories", factories);
    ReportOperations("creations", creations);
}

} // namespace
} // namespace Tarvex::Testing::Stress
