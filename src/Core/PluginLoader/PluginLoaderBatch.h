#pragma once

// The loader's batch templates, LoadPlugins and LoadPluginsAndExtra, over the
// loading of PluginLoaderImpl.h, which includes this file at its end.

#include "Core/PluginLoader/PluginLoaderImpl.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Tarvex::Core {

template <class T>
void PluginLoader::LoadPlugins(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                               boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    const std::vector<std::string> enabled = ExcludeDisabled(plugins);
    LoadBatch<T>(enabled, enabled.size(), entryPoint, registrator, keepAlive);
}

template <class T>
void PluginLoader::LoadPluginsAndExtra(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                                       boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    std::vector<std::string> batch = ExcludeDisabled(plugins);
    const std::size_t firstExtra = batch.size();
    ioPath dir;
    LoadMode mode = LoadMode::Synchronous;
    {
        const std::lock_guard lock(loaderMutex);
        dir = pluginDir;
        mode = static_cast<LoadMode>(loadMode);
    }
    // The synchronous mode opens an extra module here, on the calling thread,
    // to see whether it is meant for this factory; the asynchronous tasks do
    // so each for its own module. A disabled one is never opened.
    for (const std::string& name : ExcludeDisabled(GetExtraPlugins())) {
        if (mode == LoadMode::Asynchronous || !Details::SkippedAsOtherFactorys(dir, name, entryPoint)) {
            batch.push_back(name);
        }
    }
    LoadBatch<T>(batch, firstExtra, entryPoint, registrator, keepAlive);
}

template <class T>
void PluginLoader::LoadBatch(const std::vector<std::string>& enabled, std::size_t firstExtra, const std::string& entryPoint, T* registrator,
                             const boost::intrusive_ptr<const IRefCountable>& keepAlive)
{
    // The batch works on a copy of the configuration, so that the host may
    // change it while loads run.
    ioPath dir;
    LoadMode mode = LoadMode::Synchronous;
    LoadCallback callback;
    {
        const std::lock_guard lock(loaderMutex);
        dir = pluginDir;
        mode = static_cast<LoadMode>(loadMode);
        callback = loadCallback;
        for (const std::string& name : enabled) {
            m_attempts[name] = Attempt{dir, entryPoint};
        }
    }

    // Every value but Asynchronous loads on the calling thread.
    if (mode != LoadMode::Asynchronous) {
        Details::Load<T>(enabled, entryPoint, dir, callback, registrator, loadedPlugins, loaderMutex, m_generations);
    } else {
        Details::AsyncLoad<T>(enabled, entryPoint, dir, callback, registrator, loadedPlugins, pendingLoads, loaderMutex, keepAlive, m_generations, firstExtra);
    }
}

} // namespace Tarvex::Core
