// PluginLoader::ReleaseLoadsAtExit: what becomes of a loader's asynchronous
// loads when the process exits.
#include <Tarvex/Core/PluginLoader.h>

#include <iterator>
#include <utility>

namespace Tarvex::Core {

using Details::PluginInfo;

void PluginLoader::ReleaseLoadsAtExit(std::chrono::steady_clock::time_point deadline)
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
        if (load.wait_until(deadline) != std::future_status::ready) {
            running.push_back(std::move(load));
        }
    }
    // Released outside the mutex, as every future is: the finished loads'
    // threads are joined here.
    loads.clear();
    const std::lock_guard lock(loaderMutex);
    std::move(running.begin(), running.end(), std::back_inserter(m_leftAtExit));
}

} // namespace Tarvex::Core
