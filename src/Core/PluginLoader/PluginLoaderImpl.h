#pragma once

// Loading of plugin modules: one module (LoadPlugin), a batch on the calling
// thread (Load) or one task per module (AsyncLoad), and the loader's
// LoadPlugins. Every log line is written from this file.

#include "Core/PluginLoader/Join.h"
#include "Core/PluginLoader/ScopedLogLine.h"
#include "Core/PluginLoader/ScopedTimer.h"

#include <Tarvex/Core/DyLib.h>
#include <Tarvex/Core/PluginLoader.h>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <future>
#include <mutex>
#include <typeinfo>

namespace Tarvex::Core::Details {

using LoadCallback = std::function<void(const LoadInfo&)>;
using LoadedPlugins = std::unordered_map<std::string, PluginInfo>;
using PendingLoads = std::unordered_map<std::string, std::future<PluginInfo>>;

// Address of the entry point in the module file, or null. A library that
// opened stays loaded, even without the entry point.
inline void* GetEntryPoint(const ioPath& file, const std::string& entryPoint)
{
    DyLib library;
    if (!library.Open(file)) {
        LOG(INFO) << "ErrorDescription: " << library.GetErrorDescription();
        return nullptr;
    }
    void* address = library.GetProc(entryPoint);
    if (!address) {
        LOG(INFO) << "ErrorDescription: " << library.GetErrorDescription();
    }
    library.Detach();
    return address;
}

// Loads one module and calls its entry point with the registrator. Never
// throws for a failing module: the failure is logged and returned. Only an
// exception of the callback leaves it.
template <class T>
PluginInfo LoadPlugin(const std::string& name, const std::string& entryPoint, const ioPath& pluginDir, const LoadCallback& callback, T* registrator)
{
    std::chrono::nanoseconds loadDuration{0};
    std::chrono::nanoseconds registrationDuration{0};
    void* address = nullptr;
    try {
        Utils::ScopedLogLine line(__FILE__, __LINE__);
        line.Stream() << name << " loading";
        // Declared after the line, so that it stops before the line is written.
        Utils::ScopedTimer timer(loadDuration);
        const ioPath folder = pluginDir.empty() ? GetLibraryPath(SysPaths::ModuleFolder) : pluginDir;
        address = GetEntryPoint(folder / GetPlatformModuleName(ioPath(name)), entryPoint);
        if (!address) {
            line.Stream() << " failed ";
            return PluginInfo{PluginState::LoadFailed, {}};
        }
        line.Stream() << " succeed, resources registration started.";
    } catch (...) {
        std::string text = boost::current_exception_diagnostic_information(true);
        LOG(ERROR) << text;
        return PluginInfo{PluginState::LoadFailed, std::move(text)};
    }

    try {
        Utils::ScopedTimer timer(registrationDuration);
        reinterpret_cast<void (*)(T*)>(address)(registrator);
        LOG(INFO) << name << ": resources registration done.";
    } catch (...) {
        std::string text = boost::current_exception_diagnostic_information(true);
        LOG(ERROR) << text;
        return PluginInfo{PluginState::RegistrationFailed, std::move(text)};
    }

    if (callback) {
        callback(LoadInfo{typeid(T).name(), name, loadDuration, registrationDuration});
    }
    return PluginInfo{PluginState::Loaded, {}};
}

// Loads the modules one after the other on the calling thread and records each
// outcome as soon as it is known. The mutex guards only the map updates.
template <class T>
void Load(const std::vector<std::string>& plugins, const std::string& entryPoint, const ioPath& pluginDir, const LoadCallback& callback, T* registrator,
          LoadedPlugins& loadedPlugins, std::mutex& mutex)
{
    LOG(INFO) << "Plugins list to load: " << Utils::Join(plugins, ", ");
    for (const std::string& name : plugins) {
        const PluginInfo info = LoadPlugin<T>(name, entryPoint, pluginDir, callback, registrator);
        const std::lock_guard lock(mutex);
        loadedPlugins[name] = info;
    }
}

// Starts one task per module and returns. Each name is Pending until the
// loader collects its future. Each task holds keepAlive until its LoadPlugin
// returned, and has its own copy of the callback.
template <class T>
void AsyncLoad(const std::vector<std::string>& plugins, const std::string& entryPoint, const ioPath& pluginDir, const LoadCallback& callback, T* registrator,
               LoadedPlugins& loadedPlugins, PendingLoads& pendingLoads, std::mutex& mutex, const boost::intrusive_ptr<const IRefCountable>& keepAlive)
{
    LOG(INFO) << "Plugins list to load: " << Utils::Join(plugins, ", ");
    for (const std::string& name : plugins) {
        const std::lock_guard lock(mutex);
        // The task's callable lives as long as its future; the reference moves
        // out of it into the call, so it is dropped as soon as the load has
        // returned. The init-capture makes the captured pointer non-const.
        auto task = [name, entryPoint, pluginDir, callback, registrator, keepAlive = keepAlive]() mutable {
            const boost::intrusive_ptr<const IRefCountable> held = std::move(keepAlive);
            return LoadPlugin<T>(name, entryPoint, pluginDir, callback, registrator);
        };
        // Replacing a future of a load still running waits for that load.
        pendingLoads[name] = std::async(std::launch::async, std::move(task));
        loadedPlugins[name] = PluginInfo{};
    }
}

} // namespace Tarvex::Core::Details

namespace Tarvex::Core {

template <class T>
void PluginLoader::LoadPlugins(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                               boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    const std::vector<std::string> enabled = ExcludeDisabled(plugins);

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
        Details::Load<T>(enabled, entryPoint, dir, callback, registrator, loadedPlugins, loaderMutex);
    } else {
        Details::AsyncLoad<T>(enabled, entryPoint, dir, callback, registrator, loadedPlugins, pendingLoads, loaderMutex, keepAlive);
    }
}

} // namespace Tarvex::Core
