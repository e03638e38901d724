#pragma once

// Not to be included itself: installed only as the end of PluginLoaderImpl.h, which includes it.
// The loader's batch templates, LoadPlugins and LoadPluginsAndExtra, over the
// loading of PluginLoaderImpl.h, which includes this file at its end.

#include "Core/PluginLoader/PluginLoaderImpl.h"

#include <cstddef>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Tarvex::Core {

template <class T>
void PluginLoader::LoadPlugins(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                               boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    LoadBatch<T>(ExcludeDisabled(plugins), {}, entryPoint, registrator, keepAlive);
}

template <class T>
void PluginLoader::LoadPluginsAndExtra(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                                       boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    LoadBatch<T>(ExcludeDisabled(plugins), ExcludeDisabled(GetExtraPlugins()), entryPoint, registrator, keepAlive);
}

template <class T>
Details::PluginState PluginLoader::LoadModule(const std::string& name, const std::string& entryPoint, T* registrator,
                                              boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    const std::vector<Details::LoadOutcome> loads = LoadBatch<T>(ExcludeDisabled({name}), {}, entryPoint, registrator, keepAlive);
    if (loads.empty()) {
        return GetPluginState(name);
    }
    const Details::LoadOutcome& own = loads.front();
    own.outcome.wait();
    {
        // Recorded here while it is still the name's newest load, as its
        // collector would record it; a newer load is left to its own.
        std::unique_lock lock(loaderMutex);
        if (own.generation != 0 && m_generations[name] == own.generation && pendingLoads.contains(name)) {
            try {
                CollectLocked(lock, name, std::nullopt);
            } catch (...) {
                // The callback's exception, rethrown below.
            }
        }
    }
    return own.outcome.get().state;
}

template <class T>
std::vector<Details::LoadOutcome> PluginLoader::LoadBatch(std::vector<std::string> batch, const std::vector<std::string>& extra, const std::string& entryPoint, T* registrator,
                             const boost::intrusive_ptr<const IRefCountable>& keepAlive)
{
    // The batch works on a copy of the configuration, so that the host may
    // change it while loads run.
    Details::ModuleFolders folders;
    std::vector<ioPath> pluginPath;
    LoadMode mode = LoadMode::Synchronous;
    LoadCallback callback;
    {
        const std::lock_guard lock(loaderMutex);
        folders.pluginDir = pluginDir;
        pluginPath = m_pluginPath;
        mode = static_cast<LoadMode>(loadMode);
        callback = loadCallback;
    }
    // The plugin path is the extra modules' only.
    if (!extra.empty()) {
        folders.pluginPath = Details::UsablePluginPath(pluginPath);
    }
    // The synchronous mode opens an extra module here, on the calling thread,
    // to see whether it is meant for this factory; the asynchronous tasks do
    // so each for its own module.
    folders.firstExtra = batch.size();
    for (const std::string& name : extra) {
        if (mode == LoadMode::Asynchronous || !Details::SkippedAsOtherFactorys(folders.FolderOf(folders.firstExtra, name), name, entryPoint)) {
            batch.push_back(name);
        }
    }
    {
        const std::lock_guard lock(loaderMutex);
        for (std::size_t position = 0; position < batch.size(); ++position) {
            m_attempts[batch[position]] = Attempt{folders.pluginDir, entryPoint, position < folders.firstExtra ? std::vector<ioPath>() : folders.pluginPath};
        }
    }

    // Every value but Asynchronous loads on the calling thread.
    if (mode == LoadMode::Asynchronous) {
        return Details::AsyncLoad<T>(batch, entryPoint, folders, callback, registrator, loadedPlugins, pendingLoads, loaderMutex, keepAlive, m_generations);
    }
    std::vector<Details::LoadOutcome> outcomes;
    for (Details::PluginInfo& info : Details::Load<T>(batch, entryPoint, folders, callback, registrator, loadedPlugins, loaderMutex, m_generations)) {
        std::promise<Details::PluginInfo> done;
        done.set_value(std::move(info));
        outcomes.push_back(Details::LoadOutcome{0, done.get_future()});
    }
    return outcomes;
}

} // namespace Tarvex::Core
