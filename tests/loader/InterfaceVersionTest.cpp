// The plugin interface version a module declares: checked before its entry
// point runs; a module that declares none loads.
#include "LoadPluginFixture.h"

#include <gmock/gmock.h>


namespace Tarvex::Testing {
namespace {

using Core::Details::PluginInfo;
using Core::Details::PluginState;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

std::string ParamName(const testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

// Modules built with <Tarvex/Plugin.h>: by tarvex_add_plugin_module, and by a
// CMake of their own that hides every inline function.
class PluginHeaderTest : public LoadPluginTest, public testing::WithParamInterface<const char*> {};

TEST_P(PluginHeaderTest, ModuleDeclaresTheInterfaceVersionItWasBuiltAgainst)
{
    std::string error;
    void* version = ModuleFunction(FixtureFile(GetParam()), PLUGIN_INTERFACE_VERSION_SYMBOL, &error);
    ASSERT_NE(version, nullptr) << error;
    EXPECT_EQ(reinterpret_cast<std::uint32_t (*)()>(version)(), PLUGIN_INTERFACE_VERSION);
    EXPECT_EQ(Load(GetParam()).state, PluginState::Loaded);
}

INSTANTIATE_TEST_SUITE_P(Builds, PluginHeaderTest, testing::Values("LoaderGood", "LoaderHiddenInlines"), ParamName);

TEST_F(LoadPluginTest, ModuleWithoutAVersionLoadsAsBefore)
{
    EXPECT_EQ(Load("LoaderUnversioned").state, PluginState::Loaded);
    EXPECT_THAT(registrator.Registrations(), ElementsAre("FilterResize LoaderUnversioned"));
}

// Declared by a function of its own, and through <Tarvex/Plugin.h> with every
// inline function hidden.
class OtherVersionTest : public LoadPluginTest, public testing::WithParamInterface<const char*> {};

TEST_P(OtherVersionTest, ModuleOfAnotherInterfaceVersionIsRefusedBeforeItsEntryPointRuns)
{
    const PluginInfo info = Load(GetParam());
    EXPECT_EQ(info.state, PluginState::LoadFailed);
    EXPECT_THAT(info.errorDescription, HasSubstr("built against plugin interface version 999, this loader has version " + std::to_string(PLUGIN_INTERFACE_VERSION)));
    EXPECT_THAT(registrator.Registrations(), IsEmpty());
    EXPECT_TRUE(callbacks.empty());
}

INSTANTIATE_TEST_SUITE_P(Builds, OtherVersionTest, testing::Values("LoaderOtherVersion", "LoaderHiddenInlinesOtherVersion"), ParamName);

} // namespace
} // namespace Tarvex::Testing
