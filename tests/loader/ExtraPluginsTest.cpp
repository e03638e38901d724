// Extra modules: a factory loads them after its list, in order, unless they
// are disabled or meant for the other factory only.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::PluginState;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Drives LoadPluginsAndExtra on fixture modules in both load modes and compares module states,
// error descriptions, log lines and registrations. The loader, registrator and log come from the
// LoaderTest fixture, while the test parameter picks the load mode, and for failing modules the
// module and entry point too. No test waits explicitly for an asynchronous load: each asks
// GetPluginState first wherever a later check needs that load's outcome. Exact orders of
// registrations are compared only for synchronous loads.
const char* ModeName(PluginLoader::LoadMode mode)
{
    return mode == PluginLoader::LoadMode::Synchronous ? "Synchronous" : "Asynchronous";
}

class ExtraPluginsTest : public LoaderTest, public testing::WithParamInterface<PluginLoader::LoadMode> {
protected:
    // T is the registrator interface handed to the entry point; the one recording registrator
    // converts to either of the two used here. T and entryPoint must be changed together, as both
    // defaults are for the filter factory. The mode is set again on each call.
    template <class T = Proc::IFilterFactoryRegistrator>
    void LoadPluginsAndExtra(const std::vector<std::string>& names, const std::string& entryPoint = "FilterRegistrator")
    {
        loader.SetLoadMode(GetParam());
        loader.LoadPluginsAndExtra<T>(names, entryPoint, &registrator);
    }
};

TEST_P(ExtraPluginsTest, LoadAfterTheListInTheirOrderWithoutTheDisabledOnes)
{
    // The module to be disabled stands in the middle, so dropping it must leave the order of its
    // neighbours as it was: Good3 before Good2, which is neither alphabetical nor numerical.
    loader.SetExtraPlugins({"LoaderGood3", "LoaderThrowsStd", "LoaderGood2"});
    loader.SetDisabledPlugins({"LoaderThrowsStd"});
    // Disabling does not edit the stored list: all three names are still returned, and the
    // disabled one is dropped only when a load starts.
    EXPECT_THAT(loader.GetExtraPlugins(), ElementsAre("LoaderGood3", "LoaderThrowsStd", "LoaderGood2"));
    LoadPluginsAndExtra({"LoaderGood"});
    EXPECT_THAT(log.Texts(), Contains("Plugins list to load: LoaderGood, LoaderGood3, LoaderGood2"));
    for (const char* name : {"LoaderGood", "LoaderGood3", "LoaderGood2"}) {
        EXPECT_EQ(loader.GetPluginState(name), PluginState::Loaded) << name;
    }
    EXPECT_THAT(loader.GetErrorDescription("LoaderThrowsStd"), HasSubstr("is disabled"));
    // Asynchronous loads may register in any order, so only the synchronous run compares the
    // sequence. Each module makes two registrations, so three modules give six entries, grouped by
    // module in list order.
    if (GetParam() == PluginLoader::LoadMode::Synchronous) {
        EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterResize LoaderGood", "FilterAudioEx fixture.audio/LoaderGood", "FilterResize LoaderGood3",
                                                             "FilterAudioEx fixture.audio/LoaderGood3", "FilterResize LoaderGood2",
                                                             "FilterAudioEx fixture.audio/LoaderGood2"));
    }
}

TEST_P(ExtraPluginsTest, PlainLoadPluginsLeavesThemOut)
{
    loader.SetExtraPlugins({"LoaderGood2"});
    loader.SetLoadMode(GetParam());
    LoadPlugins({"LoaderGood"});
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Loaded);
    EXPECT_THAT(log.Texts(), Contains("Plugins list to load: LoaderGood"));
    // Pending is also the state of a module for which no load was started, so it shows here that
    // the extra module was left alone.
    EXPECT_EQ(loader.GetPluginState("LoaderGood2"), PluginState::Pending);
}

TEST_P(ExtraPluginsTest, ModuleOfTheOtherFactoryIsSkippedWithOneLineAndNoRecord)
{
    loader.SetExtraPlugins({"LoaderAlgorithmOnly"});
    // With an empty list the extra module is the only candidate, so every log line below is about
    // it.
    LoadPluginsAndExtra({});
    const std::string skipped = "LoaderAlgorithmOnly skipped: it exports no FilterRegistrator, only another factory's entry point";
    // Asked before the log is read: the asynchronous branch below expects the task's skip line to
    // be there already.
    EXPECT_EQ(loader.GetPluginState("LoaderAlgorithmOnly"), PluginState::Pending);
    if (GetParam() == PluginLoader::LoadMode::Synchronous) {
        // A synchronous load looks into the extra module before it writes the list, so the skip
        // line comes first and the list is empty, its trailing space kept.
        EXPECT_THAT(log.Texts(), ElementsAre(skipped, "Plugins list to load: "));
    } else {
        // The module's own task opens it and skips it.
        EXPECT_THAT(log.Texts(), ElementsAre("Plugins list to load: LoaderAlgorithmOnly", skipped));
    }
    EXPECT_THAT(loader.GetErrorDescription("LoaderAlgorithmOnly"), HasSubstr("was never loaded"));
    EXPECT_TRUE(Callbacks().empty());

    // The factory it is meant for loads it.
    LoadPluginsAndExtra<Proc::IAlgorithmFactoryRegistrator>({}, "AlgorithmRegistrator");
    // The earlier skip is not held against the module: the same loader, with the extra list
    // unchanged, loads it for the factory whose entry point it exports.
    EXPECT_EQ(loader.GetPluginState("LoaderAlgorithmOnly"), PluginState::Loaded);
    EXPECT_THAT(registrator.Registrations(), ElementsAre("AudioFormatter LoaderAlgorithmOnly"));
}

// LoaderMarks leaves a marker file when it is opened: disabled, it is never
// opened, in either mode (extra modules are looked into before their loads).
TEST_F(LoaderTest, ADisabledExtraModuleIsNeverOpened)
{
    const std::filesystem::path marker(LOADER_MARKER_FILE);
    // A marker left by an aborted earlier run would fail the checks below; remove does not throw
    // when there is no such file.
    std::filesystem::remove(marker);
    loader.SetExtraPlugins({"LoaderMarks"});
    loader.SetDisabledPlugins({"LoaderMarks"});
    for (const PluginLoader::LoadMode mode : {PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous}) {
        loader.SetLoadMode(mode);
        loader.LoadPluginsAndExtra<Proc::IFilterFactoryRegistrator>({"LoaderGood"}, "FilterRegistrator", &registrator);
        // Comes before the marker check so that, in asynchronous mode, the listed module's load is
        // over by the time the file is looked for.
        EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Loaded);
        EXPECT_EQ(loader.GetPluginState("LoaderMarks"), PluginState::Pending) << ModeName(mode);
        EXPECT_FALSE(std::filesystem::exists(marker)) << ModeName(mode);
    }

    // Enabled, it is opened and leaves the marker.
    loader.SetDisabledPlugins({});
    // The mode is still Asynchronous from the loop's last round, so the state is asked for before
    // the marker is.
    loader.LoadPluginsAndExtra<Proc::IFilterFactoryRegistrator>({}, "FilterRegistrator", &registrator);
    EXPECT_EQ(loader.GetPluginState("LoaderMarks"), PluginState::Loaded);
    EXPECT_TRUE(std::filesystem::exists(marker));
    std::filesystem::remove(marker);
}

// A module that is no plugin of either factory, or no library at all, fails
// for both factories as a listed one would.
struct FailingExtra {
    std::string label; // the test name's part
    std::string name;
    std::string entryPoint;
    std::string description;
    // GoogleTest finds this friend by argument-dependent lookup and uses it to show the parameter
    // in its output.
    friend void PrintTo(const FailingExtra& extra, std::ostream* out) { *out << extra.name << " " << extra.entryPoint; }
};

class FailingExtraTest : public LoaderTest, public testing::WithParamInterface<std::tuple<FailingExtra, PluginLoader::LoadMode>> {};

TEST_P(FailingExtraTest, IsLoadFailed)
{
    const auto& [extra, mode] = GetParam();
    loader.SetLoadMode(mode);
    loader.SetExtraPlugins({extra.name});
    // The interface is a template argument, fixed at compile time, while the entry point is a
    // run-time string, hence one call for each factory.
    if (extra.entryPoint == "AlgorithmRegistrator") {
        loader.LoadPluginsAndExtra<Proc::IAlgorithmFactoryRegistrator>({}, extra.entryPoint, &registrator);
    } else {
        loader.LoadPluginsAndExtra<Proc::IFilterFactoryRegistrator>({}, extra.entryPoint, &registrator);
    }
    EXPECT_EQ(loader.GetPluginState(extra.name), PluginState::LoadFailed);
    EXPECT_THAT(loader.GetErrorDescription(extra.name), HasSubstr(extra.description));
    // Skipping is for modules that export another factory's entry point; these export none or
    // cannot be opened, so they must fail visibly instead.
    EXPECT_THAT(log.Texts(), Not(Contains(HasSubstr("skipped"))));
}

// Five cases in two modes make ten tests, named like NotABaseName_Synchronous. The label is
// separate because "../LoaderGood" is not valid in a test name and LoaderNoEntry occurs twice.
INSTANTIATE_TEST_SUITE_P(Modules, FailingExtraTest,
                         testing::Combine(testing::Values(FailingExtra{"NoEntryPointForFilters", "LoaderNoEntry", "FilterRegistrator",
                                                                       "lacks the entry point \"FilterRegistrator\""},
                                                          FailingExtra{"NoEntryPointForAlgorithms", "LoaderNoEntry", "AlgorithmRegistrator",
                                                                       "lacks the entry point \"AlgorithmRegistrator\""},
                                                          FailingExtra{"Missing", "LoaderMissing", "FilterRegistrator", "is missing"},
                                                          FailingExtra{"NotALibrary", "LoaderNotLibrary", "AlgorithmRegistrator", "is not a loadable library"},
                                                          FailingExtra{"NotABaseName", "../LoaderGood", "FilterRegistrator", "is not a plain base name"}),
                                          testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous)),
                         [](const auto& info) { return std::get<0>(info.param).label + "_" + ModeName(std::get<1>(info.param)); });

INSTANTIATE_TEST_SUITE_P(Modes, ExtraPluginsTest, testing::Values(PluginLoader::LoadMode::Synchronous, PluginLoader::LoadMode::Asynchronous),
                         [](const auto& info) { return ModeName(info.param); });

} // namespace
} // namespace Tarvex::Testing
