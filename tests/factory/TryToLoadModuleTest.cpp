// Loading one filter module on demand, in both load modes.

#include "FactoryTestSupport.h"

namespace Tarvex::Testing {
namespace {

using Mode = PluginLoader::LoadMode;

// Shared by PrintTo and the suite's name generator, so a failing parameter and its test name read
// alike. The text becomes part of a test name, so it has to stay free of spaces and punctuation.
std::string NameOf(Mode mode)
{
    return mode == Mode::Synchronous ? "Synchronous" : "Asynchronous";
}

} // namespace
} // namespace Tarvex::Testing

namespace Tarvex::Core {

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in the namespace of the
// parameter's type rather than among the tests.
void PrintTo(PluginLoader::LoadMode mode, std::ostream* out)
{
    *out << Testing::NameOf(mode);
}

} // namespace Tarvex::Core

namespace Tarvex::Testing {
namespace {

class TryToLoadModuleTest : public testing::TestWithParam<Mode> {
protected:
    void SetUp() override { UsePlugins("probe", GetParam()); }
};

TEST_P(TryToLoadModuleTest, ReturnsForAModuleThatLoadsAndKeepsNoneOfItsRegistrations)
{
    EXPECT_NO_THROW(FilterFactory::TryToLoadModule("FiltersGpu"));
    // No WaitForLoads comes before this, so in the asynchronous mode too the module has to be
    // loaded when the call returns.
    EXPECT_EQ(EmptyGroupLoader().GetPluginState("FiltersGpu"), Core::Details::PluginState::Loaded);

    // The module counts the factories holding its registrations: only the one
    // made here for asking.
    UsePlugins("probe", Mode::Synchronous);
    const Host host;
    const FilterFactoryPtr factory = host.Create();
    EXPECT_EQ(RecordOf(factory->CreateFilterAudioEx(host.audio, ProbeSettings(AUDIO_CLASS_ID), "probe")).liveRegistrations, 1);
}

TEST_P(TryToLoadModuleTest, RaisesFilterExceptionWithTheLoadersDescription)
{
    for (const std::string name : {"Missing", "NoEntryPoint", "NotALibrary", "Throwing"}) {
        SCOPED_TRACE(name);
        try {
            FilterFactory::TryToLoadModule(name);
            // Does not leave the test, so the remaining names are still tried.
            ADD_FAILURE() << "nothing was raised";
        } catch (const FilterException& error) {
            // The handler would take a derived exception too; this excludes the type a missed
            // lookup raises.
            EXPECT_EQ(dynamic_cast<const AlgorithmException*>(&error), nullptr);
            const std::string loaderDescription = EmptyGroupLoader().GetErrorDescription(name);
            // An empty description would let the comparison below pass without any reason in the
            // message.
            EXPECT_FALSE(loaderDescription.empty());
            EXPECT_EQ(DescriptionOf(error), "Failed to load " + name + " Error: " + loaderDescription);
            EXPECT_EQ(ThrowFunctionOf(error), "TryToLoadModule");
            EXPECT_TRUE(ThrowFileOf(error).ends_with("Proc/Filters/FilterFactory/FilterFactory.cpp")) << ThrowFileOf(error);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothModes, TryToLoadModuleTest, testing::Values(Mode::Synchronous, Mode::Asynchronous),
                         [](const testing::TestParamInfo<Mode>& info) { return NameOf(info.param); });

} // namespace
} // namespace Tarvex::Testing
