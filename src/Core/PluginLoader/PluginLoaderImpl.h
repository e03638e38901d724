#pragma once

// Loading of plugin modules: one module (LoadPlugin), a batch on the calling
// thread (Load) or one task per module (AsyncLoad); the loader's LoadPlugins
// follows in PluginLoaderBatch.h. Every log line is written from this file.

#include "Core/PluginLoader/InfoLogged.h"
#include "Core/PluginLoader/Join.h"
#include "Core/PluginLoader/LoadPosition.h"
#include "Core/PluginLoader/ModuleFile.h"
#include "Core/PluginLoader/ScopedLogLine.h"
#include "Core/PluginLoader/ScopedTimer.h"

#include <Tarvex/Core/DyLib.h>
#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/InterfaceVersion.h>

#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <future>
#include <mutex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Tarvex::Core::Details {

using LoadCallback = std::function<void(const LoadInfo&)>;
using LoadedPlugins = std::unordered_map<std::string, PluginInfo>;
using PendingLoads = std::unordered_map<std::string, std::future<PluginInfo>>;
using Generations = std::unordered_map<std::string, std::uint64_t>;

// Starts a load task on a thread of its own.
struct StartWithAsync {
    template <class Task>
    std::future<PluginInfo> operator()(Task&& task) const
    {
        return std::async(std::launch::async, std::forward<Task>(task));
    }
};

// Address of the entry point in the module file, or null. A library that
// opened stays loaded, even without the entry point. Throws for a module that
// declares another interface version.
inline void* GetEntryPoint(const ioPath& file, const std::string& entryPoint)
{
    DyLib library;
    if (!library.Open(file)) {
        TARVEX_LOG_INFO << "ErrorDescription: " << library.GetErrorDescription();
        return nullptr;
    }
    void* address = library.GetProc(entryPoint);
    if (!address) {
        TARVEX_LOG_INFO << "ErrorDescription: " << library.GetErrorDescription();
        library.Detach();
        return nullptr;
    }
    void* version = library.GetProc(PLUGIN_INTERFACE_VERSION_SYMBOL);
    library.Detach();
    CheckInterfaceVersion(version);
    return address;
}

// True, with one INFO line, when an extra module is meant for another factory
// only (IsOtherFactorysModule) and so skipped by this one.
inline bool SkippedAsOtherFactorys(const ioPath& pluginDir, const std::string& name, const std::string& entryPoint)
{
    if (!IsOtherFactorysModule(pluginDir, name, entryPoint)) {
        return false;
    }
    TARVEX_LOG_INFO << name << " skipped: it exports no " << entryPoint << ", only another factory's entry point";
    return true;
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
        line.Append(name, " loading");
        // Declared after the line, so that it stops before the line is written.
        Utils::ScopedTimer timer(loadDuration);
        address = GetEntryPoint(ModuleFile(pluginDir, name), entryPoint);
        if (!address) {
            line.Append(" failed ");
            return PluginInfo{PluginState::LoadFailed, {}};
        }
        line.Append(" succeed, resources registration started.");
    } catch (...) {
        std::string text = boost::current_exception_diagnostic_information(true);
        LOG(ERROR) << text;
        return PluginInfo{PluginState::LoadFailed, std::move(text)};
    }

    try {
        Utils::ScopedTimer timer(registrationDuration);
        reinterpret_cast<void (*)(T*)>(address)(registrator);
        TARVEX_LOG_INFO << name << ": resources registration done.";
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
// outcome as soon as it is known, as the newest load of its name. The mutex
// guards only the map updates.
template <class T>
void Load(const std::vector<std::string>& plugins, const std::string& entryPoint, const ioPath& pluginDir, const LoadCallback& callback, T* registrator,
          LoadedPlugins& loadedPlugins, std::mutex& mutex, Generations& generations)
{
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Join(plugins, ", ");
    for (const std::string& name : plugins) {
        const PluginInfo info = LoadPlugin<T>(name, entryPoint, pluginDir, callback, registrator);
        const std::lock_guard lock(mutex);
        ++generations[name];
        loadedPlugins[name] = info;
    }
}

// Starts one task per module and returns. Each name is Pending until the
// loader collects its future, and its load is the newest of the name. A task
// runs the entry point at its module's position in the list
// (ScopedLoadPosition), holds keepAlive until its LoadPlugin returned, and
// has its own copy of the callback. A task for an extra module (from
// firstExtra on) first tells whether the module is meant for another factory
// only, and then skips it with an INFO line and the outcome Pending. A task
// that cannot be started is LoadFailed, and the other names go on.
template <class T, class StartTask = StartWithAsync>
void AsyncLoad(const std::vector<std::string>& plugins, const std::string& entryPoint, const ioPath& pluginDir, const LoadCallback& callback, T* registrator,
               LoadedPlugins& loadedPlugins, PendingLoads& pendingLoads, std::mutex& mutex, const boost::intrusive_ptr<const IRefCountable>& keepAlive,
               Generations& generations, std::size_t firstExtra, const StartTask& start = {})
{
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Join(plugins, ", ");
    for (std::size_t position = 0; position < plugins.size(); ++position) {
        const std::string& name = plugins[position];
        const bool extra = position >= firstExtra;
        // A future replaced here is released after the mutex: releasing it
        // waits for its load, whose callback may ask the loader.
        std::future<PluginInfo> replaced;
        const std::lock_guard lock(mutex);
        // The task's callable lives as long as its future; the reference moves
        // out of it into the call, so it is dropped as soon as the load has
        // returned. The init-capture makes the captured pointer non-const.
        auto task = [name, entryPoint, pluginDir, callback, registrator, keepAlive = keepAlive, position, extra]() mutable {
            const boost::intrusive_ptr<const IRefCountable> held = std::move(keepAlive);
            if (extra && SkippedAsOtherFactorys(pluginDir, name, entryPoint)) {
                return PluginInfo{PluginState::Pending, {}};
            }
            const ScopedLoadPosition scope(static_cast<std::uint32_t>(position));
            return LoadPlugin<T>(name, entryPoint, pluginDir, callback, registrator);
        };
        ++generations[name];
        try {
            replaced = std::exchange(pendingLoads[name], start(std::move(task)));
            loadedPlugins[name] = PluginInfo{};
        } catch (const std::exception& error) {
            std::string text = std::string("could not start a loading task: ") + error.what();
            LOG(ERROR) << text;
            if (const auto found = pendingLoads.find(name); found != pendingLoads.end()) {
                replaced = std::move(found->second);
                pendingLoads.erase(found);
            }
            loadedPlugins[name] = PluginInfo{PluginState::LoadFailed, std::move(text)};
        }
    }
}

} // namespace Tarvex::Core::Details

#include "Core/PluginLoader/PluginLoaderBatch.h"
