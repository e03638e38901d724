// Loading batches: synchronous and asynchronous LoadPlugins, disabled names,
// pending loads and the load callback.
#include "LoaderFixture.h"

#include "loader/fixtures/SlowGate.h"
#include "support/Watchdog.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::LoadInfo;
using Core::Details::PluginState;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using testing::UnorderedElementsAre;

constexpr auto kPatience = std::chrono::seconds(30);

void ReleaseSlowLoads(int count)
{
    Testing::ReleaseSlowLoads(FixtureFile("LoaderSlow"), count);
}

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

struct PlanCase {
    std::vector<std::string> plugins;
    std::vector<std::string> disabled;
    std::string line;
    friend void PrintTo(const PlanCase& plan, std::ostream* out) { *out << plan.line; }
};

class PlanLineTest : public LoaderTest, public testing::WithParamInterface<PlanCase> {};

TEST_P(PlanLineTest, AnnouncesTheFilteredListFirst)
{
    loader.SetDisabledPlugins(GetParam().disabled);
    LoadPlugins(GetParam().plugins);
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].text, GetParam().line);
    EXPECT_EQ(lines[0].severity, google::GLOG_INFO);
    EXPECT_THAT(lines[0].file, testing::EndsWith("Core/PluginLoader/PluginLoaderImpl.h"));
    for (const std::string& name : GetParam().disabled) {
        EXPECT_THAT(loader.GetErrorDescription(name), HasSubstr("is disabled"));
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, PlanLineTest,
                         testing::Values(PlanCase{{}, {}, "Plugins list to load: "}, PlanCase{{"LoaderGood"}, {}, "Plugins list to load: LoaderGood"},
                                         PlanCase{{"LoaderGood", "LoaderGood2", "LoaderGood3"}, {"LoaderGood2"}, "Plugins list to load: LoaderGood, LoaderGood3"},
                                         PlanCase{{"LoaderGood"}, {"LoaderGood"}, "Plugins list to load: "}));

TEST_F(LoaderTest, DisabledListLoadsNothing)
{
    loader.SetDisabledPlugins({"LoaderGood"});
    LoadPlugins({"LoaderGood"});
    EXPECT_THAT(log.Texts(), ElementsAre("Plugins list to load: "));
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Pending);
    EXPECT_THAT(registrator.Registrations(), testing::IsEmpty());
}

// Every outcome of a synchronous batch is recorded by the time it returns,
// and the loader explains each one.
struct OutcomeCase {
    std::string name;
    PluginState state;
    std::vector<std::string> description; // expected pieces
};

TEST_F(LoaderTest, SynchronousBatchRecordsEveryOutcomeInListOrder)
{
    const std::string folder = FixtureDir().string();
    const std::vector<OutcomeCase> cases = {
        {"LoaderGood", PluginState::Loaded, {"(Loaded)", folder}},
        {"LoaderMissing", PluginState::LoadFailed, {"(LoadFailed)", FixtureFile("LoaderMissing").string(), "is missing"}},
        {"LoaderNotLibrary", PluginState::LoadFailed, {"(LoadFailed)", FixtureFile("LoaderNotLibrary").string(), "is not a loadable library"}},
        {"LoaderNoEntry", PluginState::LoadFailed, {"(LoadFailed)", FixtureFile("LoaderNoEntry").string(), "lacks the entry point \"FilterRegistrator\""}},
        {"LoaderThrowsStd", PluginState::RegistrationFailed, {"(RegistrationFailed)", "\"FilterRegistrator\"", "fixture std failure"}},
        {"../LoaderGood", PluginState::LoadFailed, {"(LoadFailed)", "is not a plain base name"}},
        {"LoaderGood2", PluginState::Loaded, {"(Loaded)"}},
    };
    std::vector<std::string> names;
    for (const OutcomeCase& outcome : cases) {
        names.push_back(outcome.name);
    }
    LoadPlugins(names);

    // The first line of each load, in the order written.
    std::vector<std::string> loadLines;
    for (const std::string& text : log.Texts()) {
        if (text.starts_with("Loader") || text.starts_with("../")) {
            loadLines.push_back(text);
        }
    }
    std::vector<std::string> loadOrder;
    for (const std::string& text : loadLines) {
        const std::string name = text.substr(0, text.find_first_of(" :"));
        if (loadOrder.empty() || loadOrder.back() != name) {
            loadOrder.push_back(name);
        }
    }
    EXPECT_EQ(loadOrder, names);

    for (const OutcomeCase& outcome : cases) {
        EXPECT_EQ(loader.GetPluginState(outcome.name), outcome.state) << outcome.name;
        const std::string description = loader.GetErrorDescription(outcome.name);
        for (const std::string& piece : outcome.description) {
            EXPECT_THAT(description, HasSubstr(piece)) << outcome.name;
        }
    }
    std::vector<std::string> loadedNames;
    for (const LoadInfo& info : Callbacks()) {
        loadedNames.push_back(info.pluginName);
    }
    EXPECT_THAT(loadedNames, ElementsAre("LoaderGood", "LoaderGood2"));
    EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterResize LoaderGood", "FilterAudioEx fixture.audio/LoaderGood",
                                                         "FilterFrameRate LoaderThrowsStd", "FilterResize LoaderGood2", "FilterAudioEx fixture.audio/LoaderGood2"));
}

TEST_F(LoaderTest, SynchronousCallbackExceptionStopsTheBatch)
{
    loader.SetLoadCallback([](const LoadInfo& info) {
        if (info.pluginName == "LoaderGood2") {
            throw std::runtime_error("callback refused");
        }
    });
    EXPECT_THROW(LoadPlugins({"LoaderGood", "LoaderGood2", "LoaderGood3"}), std::runtime_error);
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Loaded);
    EXPECT_EQ(loader.GetPluginState("LoaderGood2"), PluginState::Pending);
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood2"), HasSubstr("has no recorded outcome"));
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood3"), HasSubstr("has no recorded outcome"));
    EXPECT_THAT(registrator.Registrations(), Contains("FilterResize LoaderGood2"));
    EXPECT_THAT(registrator.Registrations(), Not(Contains("FilterResize LoaderGood3")));
}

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

TEST_F(LoaderTest, AsynchronousCallbackExceptionReachesTheCollector)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    loader.SetLoadCallback([](const LoadInfo& info) {
        if (info.pluginName == "LoaderGood") {
            throw std::runtime_error("callback refused");
        }
    });
    LoadPlugins({"LoaderGood", "LoaderGood2"});
    EXPECT_THROW(loader.GetPluginState("LoaderGood"), std::runtime_error);
    EXPECT_EQ(loader.GetPluginState("LoaderGood2"), PluginState::Loaded);
    EXPECT_THAT(loader.GetErrorDescription("LoaderGood"), HasSubstr("has no recorded outcome"));
}

// The collector holds the last reference to a load's outcome: the exception
// of the callback is not freed by the batch's other loads while the host
// still reads it (ThreadSanitizer reports that race).
TEST_F(LoaderTest, ACallbacksExceptionStaysTheCollectorsWhileTheBatchRunsOn)
{
    loader.SetLoadMode(PluginLoader::LoadMode::Asynchronous);
    loader.SetLoadCallback([](const LoadInfo& info) {
        if (info.pluginName == "LoaderGood") {
            throw std::runtime_error("callback refused");
        }
    });
    LoadPlugins({"LoaderGood", "LoaderSleeps"});
    try {
        loader.GetPluginState("LoaderGood");
        ADD_FAILURE() << "the callback's exception was not rethrown";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "callback refused");
    }
    EXPECT_EQ(loader.GetPluginState("LoaderSleeps"), PluginState::Loaded);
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

class LoadModeTest : public LoaderTest, public testing::WithParamInterface<PluginLoader::LoadMode> {};

TEST_P(LoadModeTest, NameListedTwiceLoadsTwice)
{
    loader.SetLoadMode(GetParam());
    LoadPlugins({"LoaderGood", "LoaderGood"});
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Loaded);
    const std::vector<std::string> registrations = registrator.Registrations();
    const std::vector<std::string> oneLoad = {"FilterResize LoaderGood", "FilterAudioEx fixture.audio/LoaderGood"};
    if (GetParam() == PluginLoader::LoadMode::Synchronous) {
        EXPECT_THAT(registrations, ElementsAre(oneLoad[0], oneLoad[1], oneLoad[0], oneLoad[1]));
    } else {
        // The second task starts before the first one's future is released,
        // so the two loads may register in turns.
        EXPECT_THAT(registrations, UnorderedElementsAre(oneLoad[0], oneLoad[1], oneLoad[0], oneLoad[1]));
    }
    EXPECT_EQ(Callbacks().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Modes, LoadModeTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const auto& info) { return info.param == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous"; });

} // namespace
} // namespace Tarvex::Testing
