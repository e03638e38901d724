// The algorithm factory: its creator slot, filled by the "AlgorithmRegistrator"
// of the FiltersCodec fixtures.

#include "FactoryTestSupport.h"

#include <typeinfo>

namespace Tarvex::Testing {
namespace {

// The fixtures' two formatters tell themselves apart by their channel count.
std::uint32_t FormatterOf(IAlgorithmFactory& factory)
{
    // The 6 passed in differs from the 2 the tests expect back, so a formatter that merely
    // returned its input would not pass.
    return factory.CreateAudioFormatter()->GetOutputFormat({48000, 6}).channels;
}

TEST(AlgorithmFactoryTest, WithoutARegistrationEveryRequestRaises)
{
    UsePlugins("none", PluginLoader::LoadMode::Synchronous);
    const AlgorithmFactoryPtr factory = AlgorithmFactory::Create();
    // The second request shows that a miss leaves the slot as it was and raises the same failure
    // again.
    for (int request = 0; request < 2; ++request) {
        const Raised miss = RaisedBy<AlgorithmException>([&] { factory->CreateAudioFormatter(); });
        EXPECT_EQ(miss.description, "AudioFormatter was not registered");
        EXPECT_EQ(miss.function, "CreateAudioFormatter");
        EXPECT_TRUE(miss.file.ends_with("Proc/Filters/FilterFactory/AlgorithmFactory.cpp")) << miss.file;
    }
}

TEST(AlgorithmFactoryTest, TheLastRegistrationWins)
{
    UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
    const AlgorithmFactoryPtr factory = AlgorithmFactory::Create();
    EXPECT_EQ(FormatterOf(*factory), 2u);
    // Asking again shows that a creation does not use up the registered creator.
    EXPECT_EQ(FormatterOf(*factory), 2u);
}

TEST(AlgorithmFactoryTest, ANullRegistrationLeavesItUnregistered)
{
    UsePlugins("null-formatter", PluginLoader::LoadMode::Synchronous);
    const AlgorithmFactoryPtr factory = AlgorithmFactory::Create();
    EXPECT_EQ(RaisedBy<AlgorithmException>([&] { factory->CreateAudioFormatter(); }).description, "AudioFormatter was not registered");
}

TEST(AlgorithmFactoryTest, EachCreateBuildsAFactoryAndRunsTheEntryPoint)
{
    UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
    int entryPointRuns = 0;
    // The comparison adds 1 only for the load that matches both the registrator type and the
    // module name, so other loads do not count. The callback holds a reference to the local
    // counter and has to be removed before the test returns.
    EmptyGroupLoader().SetLoadCallback([&](const Core::Details::LoadInfo& info) {
        entryPointRuns += info.registratorType == typeid(IAlgorithmFactoryRegistrator).name() && info.pluginName == "FiltersCodec";
    });
    const AlgorithmFactoryPtr first = AlgorithmFactory::Create();
    const AlgorithmFactoryPtr second = AlgorithmFactory::Create();
    EmptyGroupLoader().SetLoadCallback({});

    EXPECT_NE(first, second);
    EXPECT_EQ(entryPointRuns, 2);
    // The test's pointer is the only owner left, so the finished load kept no reference to the
    // factory.
    EXPECT_EQ(first->GetRefCount(), 1u);
    EXPECT_EQ(FormatterOf(*first), 2u);
    EXPECT_EQ(FormatterOf(*second), 2u);
}

TEST(AlgorithmFactoryTest, AnAsynchronousRegistrationIsSeenOnceItHasRun)
{
    UsePlugins("slow", PluginLoader::LoadMode::Asynchronous);
    const AlgorithmFactoryPtr factory = AlgorithmFactory::Create();
    // The slow module waits before it registers.
    EXPECT_THROW(factory->CreateAudioFormatter(), AlgorithmException);
    // The state query is also the wait: it answers once the module's load has ended. Without it
    // the next request could still come before the registration and raise.
    ASSERT_EQ(EmptyGroupLoader().GetPluginState("FiltersCodec"), Core::Details::PluginState::Loaded);
    EXPECT_EQ(FormatterOf(*factory), 2u);
}

} // namespace
} // namespace Tarvex::Testing
