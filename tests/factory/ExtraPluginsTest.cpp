// Extra modules reach a factory's registries through the loader's extra list,
// the fixed list staying what it is.

#include "FactoryTestSupport.h"

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginState;

TEST(ExtraPluginsTest, EachFactoryLoadsTheExtraModulesMeantForIt)
{
    UsePlugins("probe", PluginLoader::LoadMode::Synchronous);
    CoreLoader().SetDisabledPlugins({"FiltersGpu"});
    for (PluginLoader* loader : {&CoreLoader(), &EmptyGroupLoader()}) {
        loader->SetExtraPlugins({"ExtraClassIds"});
    }
    const Host host;
    const FilterFactoryPtr factory = host.Create();

    // Only the extra module registers the fixture's audio class id.
    EXPECT_EQ(RecordOf(factory->CreateFilterAudioEx(host.audio, ProbeSettings(AUDIO_CLASS_ID), "probe")).implName, "probe");
    EXPECT_EQ(CoreLoader().GetPluginState("ExtraClassIds"), PluginState::Loaded);
    // It has no AlgorithmRegistrator: the algorithm factory skipped it.
    EXPECT_EQ(EmptyGroupLoader().GetPluginState("ExtraClassIds"), PluginState::Pending);
    EXPECT_EQ(FilterFactory::GetPluginList(), (std::vector<std::string>{"FiltersBase", "FiltersCodec", "FiltersGpu", "FiltersSpeech"}));
}

} // namespace
} // namespace Tarvex::Testing
