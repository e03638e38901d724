#pragma once

// Loading of plugin modules: one module (LoadPlugin), a batch on the calling
// thread (Load) or one task per module (AsyncLoad), and the loader's
// LoadPlugins. Every log line is written from this file, plugin texts Escaped.

#include "Core/PluginLoader/Escaped.h"
#include "Core/PluginLoader/InfoLogged.h"
#include "Core/PluginLoader/ScopedLogLine.h"
#include "Core/PluginLoader/ScopedTimer.h"

#include <Tarvex/Core/DyLib.h>
#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/InterfaceVersion.h>

#include <boost/algorithm/string/join.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Tarvex::Core::Details {

using LoadCallback = std::function<void(const LoadInfo&)>;
using LoadedPlugins = std::unordered_map<std::string, PluginInfo>;
using PendingLoads = std::unordered_map<std::string, std::future<PluginInfo>>;

// The entry points of the two factories.
inline const std::vector<std::string> FACTORY_ENTRY_POINTS = {"FilterRegistrator", "AlgorithmRegistrator"};

// True when the module opens, lacks the entry point and exports another
// factory's: a module for that factory only. Anything else, a failure to open
// included, is false and left to the load to report. Never throws.
inline bool IsOtherFactorysModule(const ioPath& pluginDir, const std::string& name, const std::string& entryPoint) noexcept
{
    try {
        DyLib library;
        if (!library.Open(GetModuleFile(pluginDir, name))) {
            return false;
        }
        const bool other = !library.GetProc(entryPoint) && std::any_of(FACTORY_ENTRY_POINTS.begin(), FACTORY_ENTRY_POINTS.end(), [&](const std::string& point) {
            return point != entryPoint && library.GetProc(point);
        });
        // Stays loaded, as every module that opened does.
        library.Detach();
        return other;
    } catch (...) {
        return false;
    }
}

// Address of the entry point in the module file, or null, with the wrapper's
// reason in failure when it is given. A library that opened stays loaded,
// even without the entry point. Throws for a module that declares another
// interface version.
inline void* GetEntryPoint(const ioPath& file, const std::string& entryPoint, std::string* failure = nullptr)
{
    const auto fail = [failure](const DyLib& library) {
        const std::string reason = library.GetErrorDescription();
        TARVEX_LOG_INFO << "ErrorDescription: " << Utils::Escaped(reason);
        if (failure) {
            *failure = reason;
        }
    };
    DyLib library;
    if (!library.Open(file)) {
        fail(library);
        return nullptr;
    }
    void* address = library.GetProc(entryPoint);
    if (!address) {
        fail(library);
        library.Detach();
        return nullptr;
    }
    void* version = library.GetProc(PLUGIN_INTERFACE_VERSION_SYMBOL);
    library.Detach();
    CheckInterfaceVersion(version);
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
        line.Append(Utils::Escaped(name), " loading");
        // Declared after the line, so that it stops before the line is written.
        Utils::ScopedTimer timer(loadDuration);
        std::string failure;
        address = GetEntryPoint(GetModuleFile(pluginDir, name), entryPoint, &failure);
        if (!address) {
            line.Append(" failed ", "(", Utils::Escaped(failure), ")");
            return PluginInfo{PluginState::LoadFailed, {}};
        }
        line.Append(" succeed, resources registration started.");
    } catch (...) {
        std::string text = boost::current_exception_diagnostic_information(true);
        LOG(ERROR) << Utils::Escaped(text);
        return PluginInfo{PluginState::LoadFailed, std::move(text)};
    }

    try {
        Utils::ScopedTimer timer(registrationDuration);
        reinterpret_cast<void (*)(T*)>(address)(registrator);
        TARVEX_LOG_INFO << Utils::Escaped(name) << ": resources registration done.";
    } catch (...) {
        std::string text = boost::current_exception_diagnostic_information(true);
        LOG(ERROR) << Utils::Escaped(text);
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
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Escaped(boost::algorithm::join(plugins, ", "));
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
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Escaped(boost::algorithm::join(plugins, ", "));
    for (const std::string& name : plugins) {
        // A future replaced here is released after the mutex: releasing it
        // waits for its load, whose callback may ask the loader.
        std::future<PluginInfo> replaced;
        const std::lock_guard lock(mutex);
        // The task's callable lives as long as its future; the reference moves
        // out of it into the call, so it is dropped as soon as the load has
        // returned. The init-capture makes the captured pointer non-const.
        auto task = [name, entryPoint, pluginDir, callback, registrator, keepAlive = keepAlive]() mutable {
            const boost::intrusive_ptr<const IRefCountable> held = std::move(keepAlive);
            return LoadPlugin<T>(name, entryPoint, pluginDir, callback, registrator);
        };
        replaced = std::exchange(pendingLoads[name], std::async(std::launch::async, std::move(task)));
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

template <class T>
void PluginLoader::LoadPluginsAndExtra(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                                       boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    ioPath dir;
    {
        const std::lock_guard lock(loaderMutex);
        dir = pluginDir;
    }
    // An extra module is opened here, on the calling thread, to see whether it
    // is meant for this factory; a disabled one is never opened.
    std::vector<std::string> batch = plugins;
    for (const std::string& name : ExcludeDisabled(GetExtraPlugins())) {
        if (Details::IsOtherFactorysModule(dir, name, entryPoint)) {
            TARVEX_LOG_INFO << Utils::Escaped(name) << " skipped: it exports no " << entryPoint << ", only another factory's entry point";
        } else {
            batch.push_back(name);
        }
    }
    LoadPlugins<T>(batch, entryPoint, registrator, std::move(keepAlive));
}

} // namespace Tarvex::Core
