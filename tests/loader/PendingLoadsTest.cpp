// Pending asynchronous loads: the bounded wait of hosts (WaitForPendingLoads)
// and a load whose task cannot be started.
#include "LoaderFixture.h"

#include "loader/fixtures/SlowGate.h"

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::PluginInfo;
using Core::Details::PluginState;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;

using Clock = std::chrono::steady_clock;

// A module whose entry point never returns is still pending when the limit
// has passed, and the wait ends then; the other loads are collected.
TEST_F(LoaderTest, WaitForPendingLoadsReturnsAHungModuleAfterTheLimit)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderHangs", "LoaderGood"});
    const auto start = Clock::now();
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::milliseconds(200)), ElementsAre("LoaderHangs"));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood"), HasSubstr("(Loaded)"));
    EXPECT_THAT(loader.GetErrorDescription("LoaderHangs"), HasSubstr("is still loading (Pending)"));
}

TEST_F(LoaderTest, WaitForPendingLoadsCollectsEveryLoadThatFinishesInTime)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow", "LoaderGood", "LoaderMissing"});
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::milliseconds(0)), testing::Contains("LoaderSlow"));
    ReleaseSlowLoads(FixtureFile("LoaderSlow"), 1);
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::seconds(30)), IsEmpty());
    EXPECT_THAT(loader.GetErrorDescription("LoaderSlow"), HasSubstr("(Loaded)"));
    EXPECT_THAT(loader.GetErrorDescription("LoaderMissing"), HasSubstr("(LoadFailed)"));
    EXPECT_EQ(Callbacks().size(), 2u);
}

// Starts tasks as std::async does, but throws as std::async does when no
// thread can be started, for the second task.
struct SecondStartFails {
    template <class Task>
    std::future<PluginInfo> operator()(Task&& task) const
    {
        if (++*calls == 2) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        return std::async(std::launch::async, std::forward<Task>(task));
    }
    int* calls;
};

// A task that cannot be started leaves no empty future behind, which
// collecting would throw std::future_error for: its load is LoadFailed with
// the reason, and the other names load.
TEST_F(LoaderTest, ALoadWhoseTaskCannotStartIsLoadFailedAndTheOthersGoOn)
{
    Core::Details::LoadedPlugins loaded;
    Core::Details::PendingLoads pending;
    Core::Details::Generations generations;
    std::mutex mutex;
    int calls = 0;
    const std::vector<std::string> names = {"LoaderGood", "LoaderGood2", "LoaderGood3"};
    Core::Details::AsyncLoad<Proc::IFilterFactoryRegistrator>(names, "FilterRegistrator", FixtureDir(), {}, &registrator, loaded, pending, mutex, {},
                                                              generations, names.size(), SecondStartFails{&calls});
    EXPECT_FALSE(pending.contains("LoaderGood2"));
    EXPECT_EQ(loaded.at("LoaderGood2").state, PluginState::LoadFailed);
    EXPECT_THAT(loaded.at("LoaderGood2").errorDescription, StartsWith("could not start a loading task: "));
    for (const char* name : {"LoaderGood", "LoaderGood3"}) {
        EXPECT_EQ(pending.at(name).get().state, PluginState::Loaded) << name;
    }
}

} // namespace
} // namespace Tarvex::Testing
