// PluginLoader: the collection of pending asynchronous loads, by name
// (GetPluginState, and PollPluginState without waiting), for a bounded time
// (WaitForPendingLoads) and at exit.
#include <Tarvex/Core/PluginLoader.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace Tarvex::Core {

using Details::PluginInfo;
using Details::PluginState;

PluginState PluginLoader::GetPluginState(const std::string& name)
{
    std::unique_lock lock(loaderMutex);
    return *CollectLocked(lock, name, std::nullopt);
}

PluginState PluginLoader::PollPluginState(const std::string& name)
{
    std::unique_lock lock(loaderMutex);
    return CollectLocked(lock, name, std::chrono::steady_clock::now()).value_or(PluginState::Pending);
}

std::vector<std::string> PluginLoader::WaitForPendingLoads(std::chrono::milliseconds limit)
{
    // A limit past what the clock can hold waits without a deadline.
    const auto now = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (limit < std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::time_point::max() - now)) {
        deadline = now + limit;
    }
    std::unique_lock lock(loaderMutex);
    // Each name once, with the number of its newest load. The newest loads are
    // waited for first: when loads end in the order they started, as loads
    // that return at once do, the others are ready once the first wait
    // returns, and this thread wakes once rather than for each.
    std::vector<std::pair<std::uint64_t, std::string>> names;
    const auto add = [&](const std::string& name) { names.emplace_back(m_generations.newest[name], name); };
    for (const auto& [name, pending] : pendingLoads) {
        add(name);
    }
    std::for_each(m_collecting.begin(), m_collecting.end(), add);
    std::sort(names.begin(), names.end(), std::greater<>());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    std::vector<std::string> stillPending;
    for (const auto& [generation, name] : names) {
        if (!CollectLocked(lock, name, deadline)) {
            stillPending.push_back(name);
        }
    }
    std::sort(stillPending.begin(), stillPending.end());
    return stillPending;
}

std::optional<PluginState> PluginLoader::CollectLocked(std::unique_lock<std::mutex>& lock, const std::string& name,
                                                       const std::optional<std::chrono::steady_clock::time_point>& deadline)
{
    // Another caller may be waiting for this name's load: its outcome is the
    // answer here too, unless the name was loaded again meanwhile; that load
    // is then collected here.
    const auto ready = [&] { return pendingLoads.contains(name) || !m_collecting.contains(name); };
    if (!deadline) {
        m_loadCollected.wait(lock, ready);
    } else if (!m_loadCollected.wait_until(lock, *deadline, ready)) {
        return std::nullopt;
    }
    const auto found = pendingLoads.find(name);
    if (found == pendingLoads.end()) {
        const auto info = loadedPlugins.find(name);
        return info == loadedPlugins.end() ? PluginState::Pending : info->second.state;
    }
    // The future in pendingLoads is always that of the newest load.
    const std::uint64_t generation = m_generations.newest[name];
    m_collecting.insert(name);
    std::shared_future<PluginInfo> pending = std::move(found->second);
    pendingLoads.erase(found);
    // Done with the lock held again, also when the load's callback threw.
    const auto collected = [&] {
        m_collecting.erase(m_collecting.find(name));
        m_loadCollected.notify_all();
    };

    // Waits without the lock, so that other loads can start and be asked about.
    lock.unlock();
    if (deadline && pending.wait_until(*deadline) == std::future_status::timeout) {
        lock.lock();
        // Still the newest load: pending again. Else a newer one owns the
        // name, and this one's outcome would not be recorded anyway.
        if (m_generations.newest[name] == generation) {
            pendingLoads.emplace(name, std::move(pending));
        }
        collected();
        return std::nullopt;
    }
    PluginInfo outcome;
    try {
        outcome = pending.get();
    } catch (...) {
        lock.lock();
        collected();
        throw;
    }

    lock.lock();
    // Only the newest load of the name records its outcome. A load that
    // skipped its module (an extra module meant for another factory only)
    // leaves the name as never loaded, as the synchronous mode does.
    if (m_generations.newest[name] == generation) {
        if (outcome.state == PluginState::Pending) {
            loadedPlugins.erase(name);
            m_attempts.erase(name);
        } else {
            loadedPlugins[name] = outcome;
        }
    }
    collected();
    return outcome.state;
}

} // namespace Tarvex::Core
