// What becomes of the asynchronous loads when the process exits: the exit
// wait for the running ones, and PluginLoader::ReleaseLoadsAtExit.
#include <Tarvex/Core/ExitWait.h>
#include <Tarvex/Core/LoadThreads.h>
#include <Tarvex/Core/PluginLoader.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace Tarvex::Core {

using Details::PluginInfo;

namespace {

#if !defined(_WIN32)
// How long process exit waits in all for the loads still running. A load
// task that calls exit is not waited for, nor are the loads of the parent
// in a forked child, whose threads the child does not have.
constexpr auto kExitWait = std::chrono::seconds(2);

constinit std::atomic<bool> exitWaited{false};

void WaitAtExit()
{
    if (!exitWaited.exchange(true)) {
        Details::FinishLoadTasks(std::chrono::steady_clock::now() + kExitWait);
    }
}
#endif

} // namespace

void Details::HoldExitForLoads()
{
    // On Windows a DLL's exit handlers run once the system has ended the
    // process's other threads, so a load still running then never finishes:
    // no wait.
#if !defined(_WIN32)
    std::atexit(WaitAtExit);
#endif
}

void PluginLoader::ReleaseLoadsAtExit()
{
    std::vector<std::shared_future<PluginInfo>> loads;
    {
        const std::lock_guard lock(loaderMutex);
        for (auto& [name, pending] : pendingLoads) {
            loads.push_back(std::move(pending));
        }
        pendingLoads.clear();
    }
    std::vector<std::shared_future<PluginInfo>> running;
    for (std::shared_future<PluginInfo>& load : loads) {
        if (load.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            running.push_back(std::move(load));
        }
    }
    // Released outside the mutex, as every future is.
    loads.clear();
    const std::lock_guard lock(loaderMutex);
    std::move(running.begin(), running.end(), std::back_inserter(m_leftAtExit));
}

} // namespace Tarvex::Core
