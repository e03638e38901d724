// Asynchronous batches: they return before their loads finish, and several
// callers collect their loads, also while a name is loaded again.
#include "LoaderFixture.h"

#include "support/Watchdog.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::LoadInfo;
using Core::Details::PluginState;
using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

constexpr auto kPatience = std::chrono::seconds(30);

// Polls until condition holds, for kPatience at most.
template <class Condition>
void WaitUntil(const Condition& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A counted object that reports its destruction.
class Sentinel : public RefCounted<IRefCountable> {
public:
    explicit Sentinel(std::promise<void>& destroyed) : m_destroyed(destroyed) {}
    ~Sentinel() override { m_destroyed.set_value(); }

private:
    std::promise<void>& m_destroyed;
};

TEST_F(LoaderTest, AsynchronousBatchReturnsBeforeSlowModuleFinishes)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow", "LoaderGood"});
    EXPECT_EQ(log.Texts().at(0), "Plugins list to load: LoaderSlow, LoaderGood");
    EXPECT_THAT(loader.GetErrorDescription("LoaderSlow"), HasSubstr("(Pending)"));
    EXPECT_THAT(registrator.Registrations(), Not(Contains("FilterResize LoaderSlow")));

    // Collecting one pending load does not keep the loader from answering about others.
    auto slowState = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Loaded);
    EXPECT_EQ(slowState.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    ReleaseSlowLoads(1);
    EXPECT_EQ(slowState.get(), PluginState::Loaded);
    EXPECT_THAT(loader.GetErrorDescription("LoaderSlow"), HasSubstr("(Loaded)"));
    EXPECT_THAT(registrator.Registrations(), Contains("FilterResize LoaderSlow"));
    EXPECT_EQ(Callbacks().size(), 2u);
}

TEST_F(LoaderTest, TwoCallersAskingAboutOnePendingLoadBothGetItsOutcome)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow"});
    auto first = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    WaitUntil([this] { return loader.GetErrorDescription("LoaderSlow").find("a GetPluginState call is waiting") != std::string::npos; });

    auto second = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "answered before the load finished";
    ReleaseSlowLoads(1);
    EXPECT_EQ(first.get(), PluginState::Loaded);
    EXPECT_EQ(second.get(), PluginState::Loaded);
}

TEST_F(LoaderTest, ACallerWaitingForAnotherCollectorGetsTheOutcomeOfALoadStartedMeanwhile)
{
    const Watchdog watchdog(kPatience, "collecting a load of a name loaded again meanwhile");
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow"});
    auto collector = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    WaitUntil([this] { return loader.GetErrorDescription("LoaderSlow").find("a GetPluginState call is waiting") != std::string::npos; });
    auto waiter = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "answered before the load finished";

    // The name is loaded again while both callers wait for the first load.
    LoadPlugins({"LoaderSlow"});
    ReleaseSlowLoads(2);
    EXPECT_EQ(collector.get(), PluginState::Loaded);
    EXPECT_EQ(waiter.get(), PluginState::Loaded);
}

// A caller still collecting an older load of a name never writes its outcome
// over that of a newer load another caller collected meanwhile.
TEST_F(LoaderTest, TheOutcomeOfTheNewestLoadOfANameStaysRecorded)
{
    const Watchdog watchdog(kPatience, "collecting an older load after a newer one");
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow"});
    auto older = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    WaitUntil([this] { return loader.GetErrorDescription("LoaderSlow").find("a GetPluginState call is waiting") != std::string::npos; });

    // A newer load of the name, which fails at once, is collected first.
    loader.SetPluginDir(ioPath(std::string(LOADER_FIXTURE_DIR) + "/no-such-folder"));
    LoadPlugins({"LoaderSlow"});
    EXPECT_EQ(loader.GetPluginState("LoaderSlow"), PluginState::LoadFailed);

    ReleaseSlowLoads(1);
    EXPECT_EQ(older.get(), PluginState::Loaded);
    EXPECT_EQ(loader.GetPluginState("LoaderSlow"), PluginState::LoadFailed);
    EXPECT_THAT(loader.GetErrorDescription("LoaderSlow"), HasSubstr("(LoadFailed)"));
}

TEST_F(LoaderTest, ALoadReplacedByALoadOfTheSameNameMayAskTheLoaderFromItsCallback)
{
    const Watchdog watchdog(kPatience, "replacing a load whose callback asks the loader");
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    std::atomic<int> answered{0};
    loader.SetLoadCallback([this, &answered](const LoadInfo& info) {
        EXPECT_THAT(loader.GetErrorDescription(info.pluginName), HasSubstr("LoaderSlow"));
        ++answered;
    });
    // The second load replaces the first one's future while the first still
    // waits at the gate.
    auto batch = std::async(std::launch::async, [this] { LoadPlugins({"LoaderSlow", "LoaderSlow"}); });
    WaitUntil([this] {
        const std::vector<std::string> texts = log.Texts();
        return std::count(texts.begin(), texts.end(), "LoaderSlow loading succeed, resources registration started.") == 2;
    });
    // Lets the batch reach the replacement before the loads finish.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ReleaseSlowLoads(2);
    batch.get();
    EXPECT_EQ(loader.GetPluginState("LoaderSlow"), PluginState::Loaded);
    EXPECT_EQ(answered, 2);
}

TEST_F(LoaderTest, AsynchronousLoadReleasesKeepAliveWhenItReturns)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    std::promise<void> destroyed;
    boost::intrusive_ptr<const IRefCountable> keepAlive(new Sentinel(destroyed));
    loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderSlow"}, "FilterRegistrator", &registrator, keepAlive);
    EXPECT_EQ(keepAlive->GetRefCount(), 2u);

    keepAlive.reset();
    auto destruction = destroyed.get_future();
    EXPECT_EQ(destruction.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    ReleaseSlowLoads(1);
    // Destroyed by the task itself, while its future is still uncollected.
    EXPECT_EQ(destruction.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(loader.GetPluginState("LoaderSlow"), PluginState::Loaded);
}

// LoadModule answers with the outcome of its own load, also while other
// threads load the same name with an entry point the module lacks.
TEST_F(LoaderTest, LoadModuleAnswersWithItsOwnLoadWhileOthersLoadTheName)
{
    constexpr int kRounds = 40;
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                if (loader.LoadModule<Proc::IFilterFactoryRegistrator>("LoaderGood", "FilterRegistrator", &registrator) != PluginState::Loaded) {
                    ++wrong;
                }
            }
        });
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                LoadPlugins({"LoaderGood"}, "NoSuchEntryPoint");
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0) << "of " << 4 * kRounds << " loads answered with another load's outcome";
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::seconds(30)), IsEmpty());
}

} // namespace
} // namespace Tarvex::Testing
