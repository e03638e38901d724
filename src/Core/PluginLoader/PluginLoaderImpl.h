#pragma once

// Loading of plugin modules: one module (LoadPlugin), a batch on the calling
// thread (Load) or one task per module (AsyncLoad); the loader's LoadPlugins
// follows in PluginLoaderBatch.h. Every log line is written from this file, plugin
// texts Escaped.

#include <Tarvex/Text/Escaped.h>
#include "Core/PluginLoader/InfoLogged.h"
#include "Core/PluginLoader/LoadPosition.h"
#include "Core/PluginLoader/LoadTask.h"
#include "Core/PluginLoader/ModuleFolders.h"
#include "Core/PluginLoader/OtherFactorysModule.h"
#include "Core/PluginLoader/ScopedLogLine.h"
#include "Core/PluginLoader/ScopedTimer.h"

#include <Tarvex/Core/DyLib.h>
#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/InterfaceVersion.h>

#include <boost/algorithm/string/join.hpp>
#include <boost/exception/diagnostic_information.hpp>
#include <glog/logging.h>

#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Tarvex::Core::Details {

using LoadCallback = std::function<void(const LoadInfo&)>;
using LoadedPlugins = std::unordered_map<std::string, PluginInfo>;
using PendingLoads = std::unordered_map<std::string, std::shared_future<PluginInfo>>;
using Generations = std::unordered_map<std::string, std::uint64_t>;

// Address of the entry point in the module file, or null, with what was
// wrong (PluginInfo::failure) in failure when it is given. A library that
// opened stays loaded, even without the entry point. Throws for a module that
// declares another interface version.
inline void* GetEntryPoint(const ioPath& file, const std::string& entryPoint, std::string* failure = nullptr)
{
    DyLib library;
    const auto fail = [&library, failure](std::string what) {
        TARVEX_LOG_INFO << "ErrorDescription: " << Utils::Escaped(library.GetErrorDescription());
        if (failure) {
            *failure = std::move(what);
        }
    };
    // Appended rather than concatenated: GCC 12 reports a false -Wrestrict on
    // `"literal" + std::string` at -O3.
    const auto quoted = [&file] { return std::string(1, '"').append(file.string()).append(1, '"'); };
    if (!library.Open(file)) {
        std::error_code error;
        const std::string shown = quoted();
        fail(std::filesystem::exists(file.native(), error) ? "the file " + shown + " is not a loadable library: " + library.GetErrorDescription()
                                                            : "the file " + shown + " is missing");
        return nullptr;
    }
    void* address = library.GetProc(entryPoint);
    if (!address) {
        const std::string shown = quoted();
        fail("the library " + shown + " lacks the entry point \"" + entryPoint + "\"");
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
    TARVEX_LOG_INFO << Utils::Escaped(name) << " skipped: it exports no " << entryPoint << ", only another factory's entry point";
    return true;
}

// Loads one module and calls its entry point with the registrator, which
// records name and position when it is a LoadRegistrator (position: the
// module's place in an asynchronous batch). Never throws for a failing
// module: the failure is logged and returned. Only an exception of the
// callback leaves it.
template <class T>
PluginInfo LoadPlugin(const std::string& name, const std::string& entryPoint, const ioPath& pluginDir, const LoadCallback& callback, T* registrator,
                      std::uint32_t position = kNoLoadPosition)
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
            line.Append(" failed ");
            return PluginInfo{PluginState::LoadFailed, {}, std::move(failure)};
        }
        line.Append(" succeed, resources registration started.");
    } catch (...) {
        std::string text = boost::current_exception_diagnostic_information(true);
        LOG(ERROR) << Utils::Escaped(text);
        return PluginInfo{PluginState::LoadFailed, std::move(text)};
    }

    try {
        Utils::ScopedTimer timer(registrationDuration);
        CallEntryPoint(reinterpret_cast<void (*)(T*)>(address), registrator, ModuleLoad{position, &name});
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

// Loads the modules one after the other on the calling thread, each from its
// folder, and records each outcome as soon as it is known, as the newest load
// of its name; returns the outcomes in list order. The mutex guards only the
// map updates.
template <class T>
std::vector<PluginInfo> Load(const std::vector<std::string>& plugins, const std::string& entryPoint, const ModuleFolders& folders, const LoadCallback& callback,
                             T* registrator, LoadedPlugins& loadedPlugins, std::mutex& mutex, Generations& generations)
{
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Escaped(boost::algorithm::join(plugins, ", "));
    std::vector<PluginInfo> outcomes;
    outcomes.reserve(plugins.size());
    for (std::size_t position = 0; position < plugins.size(); ++position) {
        const std::string& name = plugins[position];
        const PluginInfo& info = outcomes.emplace_back(LoadPlugin<T>(name, entryPoint, folders.FolderOf(position, name), callback, registrator));
        const std::lock_guard lock(mutex);
        ++generations[name];
        loadedPlugins[name] = info;
    }
    return outcomes;
}

// Records every module of the list as Pending, with a future for its
// outcome, as the newest load of its name, and returns once the loads it
// replaced, earlier loads of the same names still running, have finished.
// One thread, started here, starts a thread per module: so the caller starts
// one thread however many modules there are, and opens none of them. A load
// runs the entry point at its module's position in the list (LoadPlugin),
// from its folder, which the task finds; an extra
// module's (from folders.firstExtra on) first tells whether the module is
// meant for another factory only, and then skips it with an INFO line and the
// outcome Pending. The callback is the batch's own copy; keepAlive is held
// until every load of the batch has returned. A load that cannot be started
// is LoadFailed. Returns the futures of the loads, in list order, each with
// its generation.
template <class T, class StartTask = StartDetached>
std::vector<LoadOutcome> AsyncLoad(const std::vector<std::string>& plugins, const std::string& entryPoint, const ModuleFolders& folders,
                                   const LoadCallback& callback, T* registrator, LoadedPlugins& loadedPlugins, PendingLoads& pendingLoads, std::mutex& mutex,
                                   const boost::intrusive_ptr<const IRefCountable>& keepAlive, Generations& generations, const StartTask& start = {})
{
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Escaped(boost::algorithm::join(plugins, ", "));
    std::vector<LoadOutcome> outcomes;
    if (plugins.empty()) {
        return outcomes;
    }
    const auto batch = std::make_shared<AsyncBatch>(plugins.size(), keepAlive, mutex);
    auto load = [entryPoint, folders, callback, registrator](const std::string& name, std::size_t position) {
        const ioPath folder = folders.FolderOf(position, name);
        if (position >= folders.firstExtra && SkippedAsOtherFactorys(folder, name, entryPoint)) {
            return PluginInfo{PluginState::Pending, {}};
        }
        return LoadPlugin<T>(name, entryPoint, folder, callback, registrator, static_cast<std::uint32_t>(position));
    };
    const auto shared = std::make_shared<const decltype(load)>(std::move(load));
    std::vector<std::shared_future<PluginInfo>> replaced;
    outcomes.reserve(plugins.size());
    {
        const std::lock_guard lock(mutex);
        // A large batch rehashes the maps once, not at every doubling.
        loadedPlugins.reserve(loadedPlugins.size() + plugins.size());
        generations.reserve(generations.size() + plugins.size());
        pendingLoads.reserve(pendingLoads.size() + plugins.size());
        for (std::size_t position = 0; position < plugins.size(); ++position) {
            const std::string& name = plugins[position];
            batch->tasks[position].name = name;
            const std::uint64_t generation = ++generations[name];
            std::shared_future<PluginInfo>& pending = pendingLoads[name];
            if (pending.valid()) {
                replaced.push_back(std::move(pending));
            }
            pending = outcomes.emplace_back(LoadOutcome{generation, batch->tasks[position].outcome.get_future()}).outcome;
            loadedPlugins[name] = PluginInfo{};
        }
    }
    try {
        StartDetached()([batch, shared, start] { StartEach(batch, shared, start); });
    } catch (const std::exception& error) {
        for (std::size_t position = 0; position < plugins.size(); ++position) {
            batch->Fail(position, error);
        }
    }
    // A load whose future was replaced is waited for, without the mutex, as a
    // replaced future of std::async waits for its load: its callback may ask
    // the loader.
    for (const std::shared_future<PluginInfo>& earlier : replaced) {
        earlier.wait();
    }
    return outcomes;
}

} // namespace Tarvex::Core::Details

#include "Core/PluginLoader/PluginLoaderBatch.h"
