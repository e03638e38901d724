// A host that starts one asynchronous load and leaves main without asking for
// its outcome. Usage: loader-exit-child PLUGIN_DIR hang|finish
//   hang    loads LoaderHangs, whose entry point never returns, and exits at once
//   finish  loads LoaderGood and exits once that load has returned
#include "support/LogCapture.h"
#include "support/RecordingRegistrator.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    using namespace Tarvex;
    if (argc != 3) {
        return 2;
    }
    Testing::InitTestLogging(argv[0]);
    const std::string mode = argv[2];
    static Testing::RecordingRegistrator registrator;
    std::promise<void> registered;

    Core::PluginLoader& loader = Core::PluginLoader::Instance("exit-child");
    loader.SetPluginDir(ioPath(std::string(argv[1])));
    loader.SetLoadMode(Core::PluginLoader::LoadMode::Asynchronous);
    loader.SetLoadCallback([&registered](const Core::Details::LoadInfo&) { registered.set_value(); });
    loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({mode == "hang" ? "LoaderHangs" : "LoaderGood"}, "FilterRegistrator", &registrator);
    if (mode == "finish") {
        registered.get_future().wait();
        // The callback is the load's last step; its task returns right after.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}
