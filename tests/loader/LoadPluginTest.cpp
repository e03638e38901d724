#include "LoaderFixture.h"

namespace Tarvex::Testing {
namespace {

using Core::Details::PluginState;

TEST_F(LoaderTest, Smoke)
{
    LoadPlugins({"LoaderGood"});
    EXPECT_EQ(loader.GetPluginState("LoaderGood"), PluginState::Loaded);
    loader.SetLoadMode(Core::PluginLoader::LoadMode::Asynchronous);
    LoadPlugins({"LoaderGood2"});
    EXPECT_EQ(loader.GetPluginState("LoaderGood2"), PluginState::Loaded);
}

} // namespace
} // namespace Tarvex::Testing
