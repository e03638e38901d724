// A host that starts one asynchronous load and leaves main without asking for
// its outcome. Usage: loader-exit-child PLUGIN_DIR hang|finish
//   hang    loads LoaderHangs, whose entry point never returns, and exits once
//           the load is inside it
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
    if (mode == "hang") {
        // Opened here first, so that the load finds the same library.
        Core::DyLib library;
        const bool opened = library.Open(ioPath(std::string(argv[1])) / Core::GetPlatformModuleName(ioPath("LoaderHangs")));
        const auto entered = reinterpret_cast<bool (*)()>(opened ? library.GetProc("HangsEntered") : nullptr);
        if (!entered) {
            return 3;
        }
        library.Detach();
        loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderHangs"}, "FilterRegistrator", &registrator);
        while (!entered()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderGood"}, "FilterRegistrator", &registrator);
        registered.get_future().wait();
        // The callback is the load's last step; its task returns right after.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return 0;
}
