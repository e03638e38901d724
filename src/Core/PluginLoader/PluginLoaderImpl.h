#pragma once

// Loading of plugin modules: one module (LoadPlugin), a batch on the calling
// thread (Load) or one task per module (AsyncLoad), and the loader's
// LoadPlugins, LoadPluginsAndExtra and LoadModule over them, whose batch
// PluginLoader::PrepareBatch prepares. The loader itself logs nothing: the
// log lines of loading are written from this file, from LoadTask.h (a task
// that could not start) and from ModuleFolders.h (refused plugin path
// entries), plugin texts Escaped.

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

#include <cstddef>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

namespace Tarvex::Core::Details {

using LoadCallback = std::function<void(const LoadInfo&)>;
using LoadedPlugins = std::unordered_map<std::string, PluginInfo>;
using PendingLoads = std::unordered_map<std::string, std::shared_future<PluginInfo>>;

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

// What the loader adds to the batch of Load and AsyncLoad: its records of the
// loads, where the extra modules are looked for, and, for AsyncLoad only,
// what keeps the registrator alive and how tasks are started.
template <class StartTask = StartOnLoadThread>
struct BatchContext {
    // The loader's mutex, which guards the maps and generations: Load records
    // under it; AsyncLoad is handed it as its mutex too.
    std::mutex& mutex;
    Generations& generations; // the loads started, and the newest of each name
    // Extra modules, from firstExtra on, are looked for in these folders
    // first (ModuleFolders).
    std::vector<ioPath> pluginPath{};
    std::size_t firstExtra = std::numeric_limits<std::size_t>::max();
    // Held until every load of an asynchronous batch has returned.
    boost::intrusive_ptr<const IRefCountable> keepAlive{};
    // Starts each task (StartEach) on the load threads.
    StartTask start{};

    ModuleFolders Folders(const ioPath& pluginDir) const { return ModuleFolders{pluginDir, pluginPath, firstExtra}; }
};

// Loads the modules one after the other on the calling thread, each from its
// folder, and records each outcome as soon as it is known, as the newest load
// of its name; returns the outcomes in list order. The mutex guards only the
// map updates.
template <class T, class StartTask>
std::vector<PluginInfo> Load(const std::vector<std::string>& plugins, const std::string& entryPoint, const ioPath& pluginDir, const LoadCallback& callback,
                             T* registrator, LoadedPlugins& loadedPlugins, const BatchContext<StartTask>& context)
{
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Escaped(boost::algorithm::join(plugins, ", "));
    const ModuleFolders folders = context.Folders(pluginDir);
    std::vector<PluginInfo> outcomes;
    outcomes.reserve(plugins.size());
    for (std::size_t position = 0; position < plugins.size(); ++position) {
        const std::string& name = plugins[position];
        const PluginInfo& info = outcomes.emplace_back(LoadPlugin<T>(name, entryPoint, folders.FolderOf(position, name), callback, registrator));
        const std::lock_guard lock(context.mutex);
        context.generations.Start(name);
        loadedPlugins[name] = info;
    }
    return outcomes;
}

// Records every module of the list as Pending, with a future for its
// outcome, as the newest load of its name, and returns once the loads it
// replaced, earlier loads of the same names still running, have finished.
// One task, queued here on the process's load threads, queues a task per
// module (context.start): so the caller queues one task however many modules
// there are, and opens none of them. A load runs the
// entry point at its module's position in the list (LoadPlugin), from its
// folder, which the task finds; an extra module's (from context.firstExtra
// on) first tells whether the module is meant for another factory only, and
// then skips it with an INFO line and the outcome Pending. The callback is
// the batch's own copy; context.keepAlive is held until every load of the
// batch has returned. A load that cannot be started is LoadFailed. Returns
// the futures of the loads, in list order, each with its generation.
template <class T, class StartTask>
std::vector<LoadOutcome> AsyncLoad(const std::vector<std::string>& plugins, const std::string& entryPoint, const ioPath& pluginDir,
                                   const LoadCallback& callback, T* registrator, LoadedPlugins& loadedPlugins, PendingLoads& pendingLoads, std::mutex& mutex,
                                   const BatchContext<StartTask>& context)
{
    TARVEX_LOG_INFO << "Plugins list to load: " << Utils::Escaped(boost::algorithm::join(plugins, ", "));
    std::vector<LoadOutcome> outcomes;
    if (plugins.empty()) {
        return outcomes;
    }
    const auto batch = std::make_shared<AsyncBatch>(plugins.size(), context.keepAlive, mutex);
    auto load = [entryPoint, folders = context.Folders(pluginDir), callback, registrator](const std::string& name, std::size_t position) {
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
        context.generations.newest.reserve(context.generations.newest.size() + plugins.size());
        pendingLoads.reserve(pendingLoads.size() + plugins.size());
        for (std::size_t position = 0; position < plugins.size(); ++position) {
            const std::string& name = plugins[position];
            batch->tasks[position].name = name;
            const std::uint64_t generation = context.generations.Start(name);
            std::shared_future<PluginInfo>& pending = pendingLoads[name];
            if (pending.valid()) {
                replaced.push_back(std::move(pending));
            }
            pending = outcomes.emplace_back(LoadOutcome{generation, batch->tasks[position].outcome.get_future()}).outcome;
            loadedPlugins[name] = PluginInfo{};
        }
    }
    try {
        StartOnLoadThread()([batch, shared, start = context.start] { StartEach(batch, shared, start); });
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

namespace Tarvex::Core {

template <class T>
void PluginLoader::LoadPlugins(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                               boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    LoadBatch<T>(plugins, false, entryPoint, registrator, keepAlive);
}

template <class T>
void PluginLoader::LoadPluginsAndExtra(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                                       boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    LoadBatch<T>(plugins, true, entryPoint, registrator, keepAlive);
}

template <class T>
Details::PluginState PluginLoader::LoadModule(const std::string& name, const std::string& entryPoint, T* registrator,
                                              boost::intrusive_ptr<const IRefCountable> keepAlive)
{
    const Details::BatchLoads batch = LoadBatch<T>({name}, false, entryPoint, registrator, keepAlive);
    // A disabled name is not loaded: its state is what the loader knows.
    if (std::visit([](const auto& loads) { return loads.empty(); }, batch)) {
        return GetPluginState(name);
    }
    if (const auto* done = std::get_if<std::vector<Details::PluginInfo>>(&batch)) {
        return done->front().state;
    }
    const Details::LoadOutcome& own = std::get<std::vector<Details::LoadOutcome>>(batch).front();
    own.outcome.wait();
    {
        // Recorded here while it is still the name's newest load, as its
        // collector would record it; a newer load is left to its own.
        std::unique_lock lock(loaderMutex);
        if (m_generations.newest[name] == own.generation && pendingLoads.contains(name)) {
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
Details::BatchLoads PluginLoader::LoadBatch(const std::vector<std::string>& plugins, bool withExtra, const std::string& entryPoint, T* registrator,
                                            const boost::intrusive_ptr<const IRefCountable>& keepAlive)
{
    const Batch batch = PrepareBatch(plugins, withExtra, entryPoint, [&entryPoint](Batch& screened) {
        screened.pluginPath = Details::UsablePluginPath(screened.pluginPath);
        const Details::ModuleFolders folders{screened.pluginDir, screened.pluginPath, screened.firstExtra};
        for (const std::string& name : screened.extra) {
            if (screened.mode == LoadMode::Asynchronous || !Details::SkippedAsOtherFactorys(folders.FolderOf(folders.firstExtra, name), name, entryPoint)) {
                screened.plugins.push_back(name);
            }
        }
    });
    const Details::BatchContext<> context{
        .mutex = loaderMutex, .generations = m_generations, .pluginPath = batch.pluginPath, .firstExtra = batch.firstExtra, .keepAlive = keepAlive};
    // Every value but Asynchronous loads on the calling thread.
    if (batch.mode == LoadMode::Asynchronous) {
        return Details::AsyncLoad<T>(batch.plugins, entryPoint, batch.pluginDir, batch.callback, registrator, loadedPlugins, pendingLoads, loaderMutex, context);
    }
    return Details::Load<T>(batch.plugins, entryPoint, batch.pluginDir, batch.callback, registrator, loadedPlugins, context);
}

} // namespace Tarvex::Core
