// Pending asynchronous loads: the bounded wait of hosts (WaitForPendingLoads),
// the query that never waits (PollPluginState) and a load whose task cannot
// be started.
#include "LoaderFixture.h"

#include "support/Watchdog.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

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

// Waits until a load has entered the hanging fixture's entry point. A test
// that leaves such a load behind calls it before it ends, so that the load's
// log lines are seen written before the process exits: the exit tears down
// logging while that load's thread, which nothing joins, lives on.
void WaitUntilHung()
{
    std::string error;
    const auto entered = reinterpret_cast<int (*)()>(ModuleFunction(FixtureFile("LoaderHangs"), "HangsEntered", &error));
    ASSERT_NE(entered, nullptr) << error;
    while (entered() == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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
    WaitUntilHung();
}

TEST_F(LoaderTest, WaitForPendingLoadsCollectsEveryLoadThatFinishesInTime)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow", "LoaderGood", "LoaderMissing"});
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::milliseconds(0)), testing::Contains("LoaderSlow"));
    ReleaseSlowLoads(1);
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::seconds(30)), IsEmpty());
    EXPECT_THAT(loader.GetErrorDescription("LoaderSlow"), HasSubstr("(Loaded)"));
    EXPECT_THAT(loader.GetErrorDescription("LoaderMissing"), HasSubstr("(LoadFailed)"));
    EXPECT_EQ(Callbacks().size(), 2u);
}

// PollPluginState never waits: Pending while an entry point blocks, also
// while another caller waits for that load in GetPluginState, and the outcome
// once the load has finished, without anybody else collecting it. A poll that
// waited would hang here (the watchdog ends the run); one that never collected
// would keep answering Pending.
TEST_F(LoaderTest, PollPluginStateAnswersAtOnceAndCollectsAFinishedLoad)
{
    const Watchdog watchdog(std::chrono::seconds(60), "polling loads whose entry points block");
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderHangs", "LoaderSlow", "LoaderGood", "LoaderMissing"});
    EXPECT_EQ(loader.PollPluginState("LoaderHangs"), PluginState::Pending);
    EXPECT_EQ(loader.PollPluginState("LoaderSlow"), PluginState::Pending);
    EXPECT_EQ(loader.PollPluginState("LoaderNeverListed"), PluginState::Pending);

    auto waiting = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    EXPECT_EQ(loader.PollPluginState("LoaderSlow"), PluginState::Pending);
    ReleaseSlowLoads(1);
    EXPECT_EQ(waiting.get(), PluginState::Loaded);
    EXPECT_EQ(loader.PollPluginState("LoaderSlow"), PluginState::Loaded);

    // Loads that finish on their own, collected by nobody but the poll.
    for (const auto& [name, outcome] : {std::pair{"LoaderGood", PluginState::Loaded}, std::pair{"LoaderMissing", PluginState::LoadFailed}}) {
        PluginState state = PluginState::Pending;
        while ((state = loader.PollPluginState(name)) == PluginState::Pending) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(state, outcome) << name;
    }
    EXPECT_EQ(loader.PollPluginState("LoaderHangs"), PluginState::Pending);
    WaitUntilHung();
}

// A load callback's exception reaches the poll that collects its load, as it
// reaches GetPluginState; the load is collected then.
TEST_F(LoaderTest, PollPluginStateRethrowsTheLoadCallbacksException)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    loader.SetLoadCallback([](const Core::Details::LoadInfo&) { throw std::runtime_error("callback refused"); });
    LoadPlugins({"LoaderGood"});
    const Watchdog watchdog(std::chrono::seconds(60), "polling a load whose callback throws");
    bool thrown = false;
    while (!thrown) {
        try {
            ASSERT_EQ(loader.PollPluginState("LoaderGood"), PluginState::Pending);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "callback refused");
            thrown = true;
        }
    }
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::milliseconds(0)), IsEmpty());
}

// Takes mutex once when it goes: a task hands its outcome over under the
// loader's mutex and releases it just after, so a mutex on a test's stack
// must not go before every task whose outcome was collected has let it go.
class ReleasedByEveryTask {
public:
    explicit ReleasedByEveryTask(std::mutex& mutex) : m_mutex(mutex) {}
    ReleasedByEveryTask(const ReleasedByEveryTask&) = delete;
    ReleasedByEveryTask& operator=(const ReleasedByEveryTask&) = delete;
    ~ReleasedByEveryTask() { const std::lock_guard released(m_mutex); }

private:
    std::mutex& m_mutex;
};

// Starts tasks as the loader does, but reports the second task's start as
// failed, as starting a thread throws when none can be started. That task is
// dropped, run first, as a system may when a thread it started could not be
// set up in full, or kept, for the test to run later, as a thread the system
// started nonetheless would.
struct SecondStartFails {
    enum class Second { Dropped, Run, Kept };

    template <class Task>
    void operator()(Task&& task) const
    {
        if (++*calls == 2) {
            if (second == Second::Run) {
                task();
            } else if (second == Second::Kept) {
                *kept = std::forward<Task>(task);
            }
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        Core::Details::StartOnLoadThread()(std::forward<Task>(task));
    }
    Second second = Second::Dropped;
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    std::shared_ptr<std::function<void()>> kept = std::make_shared<std::function<void()>>();
};

// The second of three loads, whose start is reported as failed: a task that
// never ran leaves no empty future behind, which collecting would throw
// std::future_error for, but LoadFailed with the reason, logged; a task that
// ran before the failure hands over one outcome, its own. The others load.
struct FailedStartCase {
    std::string name;
    SecondStartFails::Second second;
    PluginState state;
    friend void PrintTo(const FailedStartCase& start, std::ostream* out) { *out << start.name; }
};

class FailedStartTest : public LoaderTest, public testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStartTest, TheSecondLoadHasOneOutcomeAndTheOthersLoad)
{
    Core::Details::LoadedPlugins loaded;
    Core::Details::PendingLoads pending;
    Core::Details::Generations generations;
    std::mutex mutex;
    const ReleasedByEveryTask released(mutex);
    const std::vector<std::string> names = {"LoaderGood", "LoaderGood2", "LoaderGood3"};
    const Core::Details::BatchContext<SecondStartFails> context{.mutex = mutex, .generations = generations, .start = SecondStartFails{GetParam().second}};
    Core::Details::AsyncLoad<Proc::IFilterFactoryRegistrator>(names, "FilterRegistrator", FixtureDir(), {}, &registrator, loaded, pending, mutex, context);
    for (const char* name : {"LoaderGood", "LoaderGood3"}) {
        EXPECT_EQ(pending.at(name).get().state, PluginState::Loaded) << name;
    }
    const PluginInfo second = pending.at("LoaderGood2").get();
    EXPECT_EQ(second.state, GetParam().state);
    if (GetParam().state != PluginState::LoadFailed) {
        EXPECT_EQ(second.errorDescription, "");
        EXPECT_THAT(log.Texts(), testing::Not(testing::Contains(HasSubstr("could not start a loading task"))));
        return;
    }
    EXPECT_THAT(second.errorDescription, StartsWith("could not start a loading task: "));
    // Logged as a load that failed: the reason first, then the load's line.
    // The other tasks log from their own threads meanwhile, so only the
    // lines about LoaderGood2 are compared.
    const std::string reason = "ErrorDescription: " + second.errorDescription;
    std::vector<std::string> texts;
    for (const std::string& text : log.Texts()) {
        if (text == reason || text.find("LoaderGood2") != std::string::npos) {
            texts.push_back(text);
        }
    }
    EXPECT_THAT(texts, testing::IsSupersetOf({reason, std::string("LoaderGood2 loading failed ")}));
    const auto first = std::find(texts.begin(), texts.end(), reason);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "LoaderGood2 loading failed ") - first, 1) << testing::PrintToString(texts);
}

INSTANTIATE_TEST_SUITE_P(Starts, FailedStartTest,
                         testing::Values(FailedStartCase{"NeverRun", SecondStartFails::Second::Dropped, PluginState::LoadFailed},
                                         FailedStartCase{"RunBeforeTheFailure", SecondStartFails::Second::Run, PluginState::Loaded}),
                         [](const auto& info) { return info.param.name; });

// A limit past what the clock can hold ("wait for ever") waits until the
// loads have finished, not for no time at all.
class EndlessLimitTest : public LoaderTest, public testing::WithParamInterface<std::chrono::milliseconds> {};

TEST_P(EndlessLimitTest, WaitsUntilEveryLoadHasFinished)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow", "LoaderGood"});
    auto waiting = std::async(std::launch::async, [this] { return loader.WaitForPendingLoads(GetParam()); });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    ReleaseSlowLoads(1);
    EXPECT_THAT(waiting.get(), IsEmpty());
    EXPECT_THAT(loader.GetErrorDescription("LoaderSlow"), HasSubstr("(Loaded)"));
}

INSTANTIATE_TEST_SUITE_P(Limits, EndlessLimitTest,
                         testing::Values(std::chrono::milliseconds::max(),
                                         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::years(10'000'000))),
                         [](const auto& info) { return info.index == 0 ? std::string("Max") : std::string("TenMillionYears"); });

// A load given up as not started never runs, even when its task runs after
// AsyncLoad has returned: its outcome stays the failed start, and its module
// registers nothing.
TEST_F(LoaderTest, ATaskRunAfterItsStartFailedLeavesTheFailedStart)
{
    Core::Details::LoadedPlugins loaded;
    Core::Details::PendingLoads pending;
    Core::Details::Generations generations;
    std::mutex mutex;
    const ReleasedByEveryTask released(mutex);
    const SecondStartFails start{SecondStartFails::Second::Kept};
    const std::vector<std::string> names = {"LoaderGood", "LoaderGood2", "LoaderGood3"};
    const Core::Details::BatchContext<SecondStartFails> context{.mutex = mutex, .generations = generations, .start = start};
    Core::Details::AsyncLoad<Proc::IFilterFactoryRegistrator>(names, "FilterRegistrator", FixtureDir(), {}, &registrator, loaded, pending, mutex, context);
    for (const char* name : {"LoaderGood", "LoaderGood3"}) {
        EXPECT_EQ(pending.at(name).get().state, PluginState::Loaded) << name;
    }
    const std::shared_future<PluginInfo> failed = pending.at("LoaderGood2");
    ASSERT_EQ(failed.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    ASSERT_TRUE(*start.kept);
    (*start.kept)();
    const PluginInfo outcome = failed.get();
    EXPECT_EQ(outcome.state, PluginState::LoadFailed);
    EXPECT_THAT(outcome.errorDescription, StartsWith("could not start a loading task: "));
    EXPECT_THAT(registrator.Registrations(), testing::Not(testing::Contains(HasSubstr("LoaderGood2"))));
}

// One limit for the whole wait, not one per load: two loads that never
// finish are both reported once the limit has passed, not after twice it.
TEST_F(LoaderTest, WaitForPendingLoadsHasOneLimitForAllLoads)
{
    constexpr auto kLimit = std::chrono::seconds(2);
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderHangs", "LoaderSlow"});
    const auto start = Clock::now();
    EXPECT_THAT(loader.WaitForPendingLoads(kLimit), testing::UnorderedElementsAre("LoaderHangs", "LoaderSlow"));
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, kLimit);
    EXPECT_LT(waited, kLimit * 7 / 4);
    ReleaseSlowLoads(1);
    EXPECT_EQ(loader.GetPluginState("LoaderSlow"), PluginState::Loaded);
    WaitUntilHung();
}

// A load another caller is collecting is still pending: the wait reports it
// once the limit has passed.
TEST_F(LoaderTest, WaitForPendingLoadsReportsALoadAnotherCallerIsCollecting)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderSlow"});
    auto collector = std::async(std::launch::async, [this] { return loader.GetPluginState("LoaderSlow"); });
    // Time for the collector to reach its wait; the answer is the same before.
    EXPECT_EQ(collector.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    const auto start = Clock::now();
    EXPECT_THAT(loader.WaitForPendingLoads(std::chrono::milliseconds(100)), ElementsAre("LoaderSlow"));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));
    ReleaseSlowLoads(1);
    EXPECT_EQ(collector.get(), PluginState::Loaded);
}

} // namespace
} // namespace Tarvex::Testing
