// A host that starts asynchronous loads and ends while they run or without
// asking for their outcome. Usage: loader-exit-child PLUGIN_DIR MODE, MODE one of
//   hang    loads LoaderHangs, whose entry point never returns, and exits once
//           the load is inside it
//   hang_two  the same in two loader groups; exit waits once for both: the
//             process fails (status 4) when its exit takes longer than one wait
//   slow    loads LoaderSleeps, whose entry point takes 150 ms, and exits at once
//   finish  loads LoaderGood and exits once that load has returned
//   throw   the same with a load callback that throws
//   exit_in_load  loads LoaderExits, whose entry point calls exit: status 4
//           when that exit waits as long as the wait for running loads
//   outlive_exit  loads LoaderOutlivesExit and exits once the load is inside
//           it: status 5 (from the module) when the module's statics are
//           destroyed before its entry point has returned
//   fork    as hang, and forks once the load is inside it; the child exits at
//           once: status 4 when its exit waits for the parent's load
#include "support/LogCapture.h"
#include "support/ModuleFunction.h"
#include "support/RecordingRegistrator.h"

#include "Core/PluginLoader/PluginLoaderImpl.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// An exit that takes longer than limit from since ends with status 4; no
// limit set, no check.
std::chrono::steady_clock::time_point since;
std::chrono::steady_clock::duration limit{};
// A forked child ends right after the check: a leak check at its exit would
// take what its parent's threads hold, which it does not have, for leaks.
bool endAfterCheck = false;

void CheckExitAfter(std::chrono::steady_clock::duration bound)
{
    since = std::chrono::steady_clock::now();
    limit = bound;
}

// The function of the module name that tells how many loads are inside its
// entry point, the module opened here first so that the loads find the same
// library; null when the module or the function cannot be found.
int (*EnteredCount(const std::string& folder, const std::string& name, const std::string& function))()
{
    return reinterpret_cast<int (*)()>(
        Tarvex::Testing::ModuleFunction(Tarvex::ioPath(folder) / Tarvex::Core::GetPlatformModuleName(Tarvex::ioPath(name)), function));
}

void WaitUntil(int (*entered)(), int count)
{
    while (entered() < count) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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

    // Registered before the loaders' exit wait, so run after it.
    std::atexit([] {
        if (limit != std::chrono::steady_clock::duration{} && std::chrono::steady_clock::now() - since > limit) {
            std::_Exit(4);
        }
        if (endAfterCheck) {
            std::_Exit(0);
        }
    });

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
    const std::string folder = argv[1];
    if (mode == "hang" || mode == "hang_two" || mode == "fork") {
        const auto entered = EnteredCount(folder, "LoaderHangs", "HangsEntered");
        if (!entered) {
            return 3;
        }
        load("LoaderHangs");
        if (mode == "hang_two") {
            Core::PluginLoader& second = Core::PluginLoader::Instance("exit-child-2");
            second.SetPluginDir(ioPath(folder));
            second.SetLoadMode(Core::PluginLoader::LoadMode::Asynchronous);
            second.LoadPlugins<Proc::IFilterFactoryRegistrator>({"LoaderHangs"}, "FilterRegistrator", &registrator);
        }
        WaitUntil(entered, mode == "hang_two" ? 2 : 1);
#if !defined(_WIN32)
        if (mode == "fork") {
            const pid_t child = fork();
            if (child == 0) {
                CheckExitAfter(kOneExitWait);
                endAfterCheck = true;
                std::exit(0);
            }
            int status = 0;
            if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
                return 6;
            }
            if (WEXITSTATUS(status) != 0) {
                return WEXITSTATUS(status);
            }
        }
#endif
    } else if (mode == "exit_in_load") {
        if (kOneExitWait != std::chrono::seconds(0)) {
            CheckExitAfter(kOneExitWait);
        }
        load("LoaderExits");
        for (;;) {
            std::this_thread::sleep_for(std::chrono::hours(1));
        }
    } else if (mode == "outlive_exit") {
        const auto entered = EnteredCount(folder, "LoaderOutlivesExit", "OutlivesExitEntered");
        if (!entered) {
            return 3;
        }
        load("LoaderOutlivesExit");
        WaitUntil(entered, 1);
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
    if (mode == "hang_two") {
        CheckExitAfter(kOneExitWait + kExitMargin);
    }
    return 0;
}
