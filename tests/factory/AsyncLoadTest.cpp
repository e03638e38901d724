// Asynchronous loading against live factories: lifetime and races. Meant for
// the sanitizer builds (./dev asan, ./dev tsan), which turn a use after
// destruction or a data race into a failure.

#include "FactoryTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginState;

void WaitForFilterModules()
{
    for (const std::string& name : FilterFactory::GetPluginList()) {
        CoreLoader().GetPluginState(name);
    }
    EmptyGroupLoader().GetPluginState("FiltersCodec");
}

TEST(AsyncLoadTest, AFactoryReleasedWhileAModuleStillRegistersIsNotUsedAfterDestruction)
{
    UsePlugins("slow", PluginLoader::LoadMode::Asynchronous);
    const Host host;
    FilterFactoryPtr factory = host.Create();
    factory.reset();
    // The slow modules register into the released factory now; it lives
    // until they are done.
    EXPECT_EQ(CoreLoader().GetPluginState("FiltersBase"), PluginState::Loaded);
    EXPECT_EQ(EmptyGroupLoader().GetPluginState("FiltersCodec"), PluginState::Loaded);
    WaitForFilterModules();
    EXPECT_EQ(host.effectFactory->GetRefCount(), 1u);
}

TEST(AsyncLoadTest, CreationsRacingWithRegistrationsSeeCompleteEntries)
{
    UsePlugins("slow", PluginLoader::LoadMode::Asynchronous);
    const Host host;
    const FilterFactoryPtr factory = host.Create();

    // Each thread asks until both its requests succeed; the bound only stops
    // a broken build from spinning forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::atomic<int> done{0};
    auto client = [&] {
        bool typed = false;
        bool byClassId = false;
        while (!(typed && byClassId) && std::chrono::steady_clock::now() < deadline) {
            try {
                typed = typed || RecordOf(factory->CreateFilterResize(host.video, "probe")).implName == "probe";
            } catch (const AlgorithmException&) {
            }
            try {
                byClassId = byClassId || RecordOf(factory->CreateFilterAudioEx(host.audio, ProbeSettings(AUDIO_CLASS_ID), "probe")).implName == "probe";
            } catch (const AlgorithmException&) {
            }
        }
        done += typed && byClassId;
    };
    std::thread first(client);
    std::thread second(client);
    first.join();
    second.join();
    WaitForFilterModules();

    EXPECT_EQ(done, 2);
}

} // namespace
} // namespace Tarvex::Testing
