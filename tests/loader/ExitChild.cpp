// A host that starts one asynchronous load and leaves main without asking for
// its outcome. Usage: loader-exit-child PLUGIN_DIR hang|hang_two|slow|finish|throw
//   hang    loads LoaderHangs, whose entry point never returns, and exits once
//           the load is inside it
//   hang_two  the same in two loader groups; exit waits once for both: the
//             process fails (status 4) when its exit takes longer than one wait
//   slow    loads LoaderSleeps, whose entry point takes 150 ms, and exits at once
//   finish  loads LoaderGood and exits once that load has returned
//   throw   the same with a load callback that throws
#include "support/LogCapture.h"
#include "support/RecordingRegistrator.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// How long exit waits in all for running loads (none on Windows), and a margin.
#if defined(_WIN32)
constexpr auto kOneExitWait = std::chrono::seconds(0);
#else
constexpr auto kOneExitWait = std::chrono::seconds(2);
#endif
constexpr auto kExitMargin = std::chrono::seconds(1);

std::chrono::steady_clock::time_point mainReturned;

} // namespace

int main(int argc, char** argv)
{
    using namespace Tarvex;
    if (argc != 3) {
        return 2;
    }
    Testing::InitTestLogging(argv[0]);
    const std::string mode = argv[2];
    // Static, as a host's registrator is, and built before the loader, so
    // that both outlive the loads that exit waits for.
    static Testing::RecordingRegistrator registrator;
    static std::promise<void> called;

    if (mode == "hang_two") {
        // Registered before the loaders' exit wait, so run after it.
        std::atexit([] {
            if (std::chrono::steady_clock::now() - mainReturned > kOneExitWait + kExitMargin) {
                std::_Exit(4);
            }
        });
    }

    Core::PluginLoader& loader = Core::PluginLoader::Instance("exit-child");
    loader.SetPluginDir(ioPath(std::string(argv[1])));
    loader.SetLoadMode(Core::PluginLoader::LoadMode::Asynchronous);
    loader.SetLoadCallback([mode](const Core::Details::LoadInfo&) {
        called.set_value();
        if (mode == "throw") {
            throw std::runtime_error("the host's callback refused the load");
        }
    });
    const auto load = [&](const std::string& name) { loader.LoadPlugins<Proc::IFilterFactoryRegistrator>({name}, "FilterRegistrator", &registrator); };
    if (mode == "hang" || mode == "hang_two") {
        // Opened here first, so that the load finds the same library.
        Core::DyLib library;
        const bool opened = library.Open(ioPath(std::string(argv[1])) / Core::GetPlatformModuleName(ioPath("LoaderHangs")));
        const auto entered = reinterpret_cast<bool (*)()>(opened ? library.GetProc("HangsEntered") : nullptr);
        if (!entered) {
            return 3;
        }
        library.Detach();
        load("LoaderHangs");
        if (mode == "hang_two") {
            Core::PluginLoader& second = Core::PluginLoader::Instance("exit-child-2");
            second.SetPluginDir(ioPath(std::string(argv[1])));
            second.SetLoadMode(Core::PluginLoader::LoadMode::Asynchronous);
            second.LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderHangs"}, "FilterRegistrator", &registrator);
        }
        while (!entered()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else if (mode == "slow") {
        load("LoaderSleeps");
    } else if (mode == "finish" || mode == "throw") {
        load("LoaderGood");
        called.get_future().wait();
        // The callback is the load's last step; its task returns right after.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
        return 2;
    }
    mainReturned = std::chrono::steady_clock::now();
    return 0;
}
