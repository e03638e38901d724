// Factories created and released in a loop on several threads while their
// slow modules still load into them: each factory lives until its last load
// is done, and then dies (the sanitizer builds see any use after that).
#include "StressSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace Tarvex::Testing::Stress {
namespace {

constexpr int HOSTS = 4;
constexpr int MAX_FACTORIES_PER_HOST = 200;

TEST(FactoryLifetimeStressTest, FactoriesReleasedWhileSlowLoadsRunLiveUntilTheirLoadsAreDone)
{
    const Watchdog watchdog(LIMIT, "factories released while slow loads run");
    UsePlugins("slow", PluginLoader::LoadMode::Asynchronous);

    const EffectFactoryPtr effectFactory(new EffectFactory);
    const FactoryDataVideoPtr factoryDataVideo;
    const StreamVideoPtr video(new VideoStream);
    std::atomic<long long> factories{0};
    std::atomic<long long> creations{0};
    const Budget budget;
    const auto host = [&] {
        for (int count = 0; count < MAX_FACTORIES_PER_HOST && !budget.Spent(); ++count) {
            FilterFactoryPtr factory = FilterFactory::Create(effectFactory, factoryDataVideo, {});
            // Mostly before the modules have registered; either outcome is fine.
            try {
                factory->CreateFilterResize(video, ImplName("FiltersBase", 0));
            } catch (const AlgorithmException&) {
            }
            ++creations;
            factory.reset();
            ++factories;
        }
    };
    std::vector<std::thread> hosts;
    for (int thread = 0; thread < HOSTS; ++thread) {
        hosts.emplace_back(host);
    }
    for (std::thread& thread : hosts) {
        thread.join();
    }

    CollectLoads();
    // Every factory is gone with its last load: only the test holds the effect factory.
    EXPECT_EQ(effectFactory->GetRefCount(), 1u);
    ReportOperations("factories", factories);
    ReportOperations("creations", creations);
}

} // namespace
} // namespace Tarvex::Testing::Stress
