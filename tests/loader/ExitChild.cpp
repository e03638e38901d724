// A host that starts one asynchronous load and leaves main without asking for
// its outcome. Usage: loader-exit-child PLUGIN_DIR hang|finish
//   hang    loads LoaderHangs, whose entry point never returns, and exits once
//           the load is inside the entry point
//   finish  loads LoaderGood and exits once that load has returned
#include "support/LogCapture.h"
#include "support/RecordingRegistrator.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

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
    const Testing::LogCapture log;
    loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({mode == "hang" ? "LoaderHangs" : "LoaderGood"}, "FilterRegistrator", &registrator);
    if (mode == "hang") {
        // Written right before the entry point is called.
        const std::string calling = "LoaderHangs loading succeed, resources registration started.";
        for (std::vector<std::string> texts; std::find(texts.begin(), texts.end(), calling) == texts.end(); texts = log.Texts()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Lets the task finish writing the line and enter the entry point.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else {
        registered.get_future().wait();
        // The callback is the load's last step; its task returns right after.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}
