// An exception of the load callback: it stops a synchronous batch, and it
// reaches whoever collects an asynchronous load.
#include "LoaderFixture.h"

#include <gmock/gmock.h>

#include <stdexcept>

namespace Tarvex::Testing {
namespace {

using Core::PluginLoader;
using Core::Details::LoadInfo;
using Core::Details::PluginState;
using testing::Contains;
using testing::HasSubstr;
using testing::Not;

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

} // namespace
} // namespace Tarvex::Testing
