#pragma once

// PluginLoader: the process-wide loader service, one per group, that loads
// plugin modules and records how each load went.

#include <Tarvex/Core/PluginInfo.h>
#include <Tarvex/IoPath.h>
#include <Tarvex/PlatformExport.h>
#include <Tarvex/RefCount.h>

#include <boost/intrusive_ptr.hpp>

#include <chrono>
#include <cstddef>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace Tarvex::Core {

namespace Details {

// One load of an asynchronous batch: its generation and its outcome.
struct LoadOutcome {
    std::uint64_t generation = 0;           // Generations::Start's number of it
    std::shared_future<PluginInfo> outcome; // ready once the load has ended
};

// The loads of a batch, in its order: the outcomes of a synchronous batch,
// recorded already, or the loads of an asynchronous one.
using BatchLoads = std::variant<std::vector<PluginInfo>, std::vector<LoadOutcome>>;

// The loads a loader started, numbered in the order they started, and the
// newest of each name: only the collector of that load records its outcome.
struct Generations {
    // Numbers a load of name, started now, and makes it the newest of name.
    std::uint64_t Start(const std::string& name) { return newest[name] = ++started; }

    std::uint64_t started = 0;                             // the loads started so far
    std::unordered_map<std::string, std::uint64_t> newest; // the number of each name's newest load
};

} // namespace Details

// Well-known folders. ModuleFolder is the default plugin folder.
enum class SysPaths : std::int32_t {
    ModuleFolder = 0, // the default plugin folder, see GetLibraryPath
};

// ModuleFolder is found from the file of TarvexPlatform itself, so it is right
// in the build tree and in an installed tree alike: `<libdir>/tarvex/plugins`
// beside the library on Linux and macOS; on Windows, where the DLL sits in
// bin/ and module libraries in lib/, `<prefix>/lib/tarvex/plugins`; a normal
// path, symbolic links resolved. Throws
// std::invalid_argument for another SysPaths value, std::runtime_error when
// the library's own file cannot be found. Any thread.
TARVEX_PLATFORM_EXPORT ioPath GetLibraryPath(SysPaths path);
// "FiltersBase" -> "libFiltersBase.so", "FiltersBase.dll", "libFiltersBase.dylib".
// Throws std::invalid_argument for a name that is not a plain base name
// (empty, ".", "..", a path separator, a NUL), before any file is touched.
TARVEX_PLATFORM_EXPORT ioPath GetPlatformModuleName(const ioPath& baseName);
// The module file of a name: in pluginDir, or in GetLibraryPath's folder when
// pluginDir is empty. Throws as GetPlatformModuleName does.
TARVEX_PLATFORM_EXPORT ioPath GetModuleFile(const ioPath& pluginDir, const std::string& name);
// The folder an extra module is loaded from: the first folder of pluginPath
// that holds an entry of its module file name, of whatever type (the file
// checks of the load then apply to it), or else pluginDir as GetModuleFile
// takes it. Throws as GetPlatformModuleName does.
TARVEX_PLATFORM_EXPORT ioPath FindModuleFolder(const std::vector<ioPath>& pluginPath, const ioPath& pluginDir, const std::string& name);

// Loads plugin modules and remembers the outcome of every load by name. One
// loader exists per group name in the process.
//
// Threads: every member may be called from any thread at any time, also
// while asynchronous loads of the loader run; the loader's state is guarded
// by one mutex, which is never held while a module's entry point or the load
// callback runs, nor while a pending load is waited for. Lifetime: a loader
// lives until the process ends, and so do the modules it opened (it never
// closes one). At exit, finished loads are released; running ones are left
// running, so that a plugin that never returns cannot hold the exit.
class TARVEX_PLATFORM_EXPORT PluginLoader {
public:
    // Called after every load with its record, on the thread that ran the
    // load (a loader task in the asynchronous mode), with no lock held.
    using LoadCallback = std::function<void(const Details::LoadInfo&)>;

    // What separates the folders of TARVEX_PLUGIN_PATH.
#if defined(_WIN32)
    static constexpr char kPluginPathSeparator = ';';
#else
    static constexpr char kPluginPathSeparator = ':';
#endif

    // How a batch is loaded (SetLoadMode, TARVEX_PLUGIN_LOAD_MODE).
    enum class LoadMode : std::int32_t {
        Asynchronous = 0, // one task per module; LoadPlugins returns at once
        Synchronous = 1,  // every module on the calling thread, in list order
    };

    // The group's loader, configured from the environment when first asked
    // for: TARVEX_PLUGIN_DIR (a relative folder is made absolute against the
    // working directory of that moment), TARVEX_PLUGIN_LOAD_MODE (sync|async),
    // TARVEX_DISABLED_PLUGINS and TARVEX_EXTRA_PLUGINS (comma-separated base
    // names), TARVEX_PLUGIN_PATH (folders separated by kPluginPathSeparator,
    // as SetPluginPath takes them). An unset or empty variable keeps the
    // default; a bad value throws std::invalid_argument naming the variable,
    // and the loader is not created.
    static PluginLoader& Instance(const std::string& group);

    // Configuration by the host; takes effect for the next LoadPlugins.
    // The folder the modules are loaded from.
    void SetPluginDir(const ioPath& dir);
    // LoadMode::Synchronous or LoadMode::Asynchronous for the next batches.
    void SetLoadMode(LoadMode mode);
    // The callback every later load calls; an empty one calls nothing.
    void SetLoadCallback(LoadCallback callback);
    // Base names that LoadPlugins drops from its lists, extra modules included.
    void SetDisabledPlugins(std::vector<std::string> names);
    // Modules of one's own: each factory loads them, in this order, after its
    // fixed list, through LoadPluginsAndExtra. The disabled list applies to
    // them too. A factory whose entry point an extra module lacks skips it
    // without recording a failure, unless the module exports no entry point
    // of any factory.
    void SetExtraPlugins(std::vector<std::string> names);
    // The extra modules as last set (SetExtraPlugins or TARVEX_EXTRA_PLUGINS).
    std::vector<std::string> GetExtraPlugins() const;
    // Folders of one's own, searched in this order for each extra module
    // before the plugin folder (FindModuleFolder); the fixed lists are taken
    // from the plugin folder only. Each batch with extra modules uses the
    // entries that are absolute paths of existing folders and refuses the
    // others, an empty one included, with a WARNING line naming each.
    void SetPluginPath(std::vector<ioPath> folders);
    // The plugin path as last set (SetPluginPath or TARVEX_PLUGIN_PATH),
    // refused entries included.
    std::vector<ioPath> GetPluginPath() const;

    // Loads every listed module that is not disabled and calls its entry point
    // with the registrator. keepAlive, when set, is held by every load of the
    // batch until that load has finished, so that the object behind the
    // registrator outlives asynchronous loads. Defined in
    // <Core/PluginLoader/PluginLoaderImpl.h>, installed with the module's
    // headers: a host includes it to load modules into a registrator of its
    // own.
    template <class T>
    void LoadPlugins(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                     boost::intrusive_ptr<const IRefCountable> keepAlive = {});
    // What a factory loads: LoadPlugins of the list followed by the extra
    // modules that are not disabled, in one batch, without those that export
    // only another factory's entry point, each skipped with one INFO line.
    // The synchronous mode opens them on the calling thread to tell; the
    // asynchronous one opens no module on the calling thread: each task tells
    // for its own module. Defined beside LoadPlugins.
    template <class T>
    void LoadPluginsAndExtra(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator,
                             boost::intrusive_ptr<const IRefCountable> keepAlive = {});

    // Loads one module as LoadPlugins does and returns the outcome of this
    // load, waited for in the asynchronous mode, whatever other loads of the
    // name started meanwhile; an exception of its load callback is rethrown,
    // as GetPluginState rethrows it. A disabled name answers as GetPluginState.
    // Defined beside LoadPlugins.
    template <class T>
    Details::PluginState LoadModule(const std::string& name, const std::string& entryPoint, T* registrator,
                                    boost::intrusive_ptr<const IRefCountable> keepAlive = {});

    // Outcome of the name's last load. A pending asynchronous load is waited
    // for and recorded first; an exception its load callback threw is
    // rethrown here, as a synchronous batch would have thrown it. A caller
    // asking while another one waits for the same load waits for it as well,
    // and collects a load of the name started meanwhile: the answer is always
    // the final outcome of a load. A name never loaded is Pending. It blocks
    // for as long as the load's entry point runs: for good when the entry
    // point never returns. PollPluginState answers at once.
    Details::PluginState GetPluginState(const std::string& name);
    // The state of the name's last load as it stands now, without waiting:
    // Pending while the load runs (or while another caller collects it) and
    // for a name never loaded; else its outcome, a finished asynchronous load
    // collected first as GetPluginState collects it, so that an exception its
    // load callback threw is rethrown here.
    Details::PluginState PollPluginState(const std::string& name);
    // Collects, as GetPluginState does, every load pending at the call, for
    // limit at most in all, and returns the names whose loads are still
    // pending then, in no particular order. An exception a load callback threw
    // is rethrown here, as GetPluginState rethrows it; the loads not collected
    // yet stay pending.
    std::vector<std::string> WaitForPendingLoads(std::chrono::milliseconds limit);
    // What became of the name's last load, in words for the host developer:
    // the state, the file tried and why it did not load. Names, file names and
    // exception texts are in it raw, byte for byte as they came (the log lines
    // escape them): a host that shows it decides how to escape it.
    std::string GetErrorDescription(const std::string& name) const;

private:
    // Where a name was last looked for: for an extra module, the folders of
    // the plugin path that its batch searched first. The modules of a batch's
    // list share one, its extra modules another.
    struct Attempt {
        ioPath pluginDir;
        std::string entryPoint;
        std::vector<ioPath> pluginPath;
    };

    PluginLoader();

    // A batch ready to load: its modules in order and the configuration it
    // loads with, read once for the whole batch, so that the host may change
    // it while the loads run.
    struct Batch {
        std::vector<std::string> plugins; // the list, then the extra modules to load
        std::vector<std::string> extra;   // the extra modules not disabled, before ScreenExtra
        std::size_t firstExtra = 0;       // where the extra modules begin in plugins
        ioPath pluginDir;
        std::vector<ioPath> pluginPath;   // the extra modules' folders, searched before pluginDir
        LoadMode mode = LoadMode::Synchronous;
        LoadCallback callback;
    };
    // The module's part of preparing a batch, which logs what it refuses:
    // keeps the usable entries of pluginPath, and appends to plugins the
    // extra modules this factory loads (the synchronous mode opens each to
    // tell, the asynchronous tasks each their own).
    using ScreenExtra = std::function<void(Batch&)>;

    // The batch of LoadPlugins (withExtra false), LoadPluginsAndExtra and
    // LoadModule: the disabled names dropped from the list and from the extra
    // modules, the configuration read, the extra modules screened, and where
    // each module is looked for recorded for GetErrorDescription.
    Batch PrepareBatch(const std::vector<std::string>& plugins, bool withExtra, const std::string& entryPoint, const ScreenExtra& screen);
    // Prepares the batch and loads it in its mode.
    template <class T>
    Details::BatchLoads LoadBatch(const std::vector<std::string>& plugins, bool withExtra, const std::string& entryPoint, T* registrator,
                                  const boost::intrusive_ptr<const IRefCountable>& keepAlive);
    std::vector<std::string> ExcludeDisabled(const std::vector<std::string>& plugins) const;
    // Waits for the name's pending load, until deadline when one is given,
    // and records its outcome; lock holds loaderMutex, released while
    // waiting. The state collected, or the one recorded when another caller
    // collected it; empty when the deadline passed first, the load then still
    // pending.
    std::optional<Details::PluginState> CollectLocked(std::unique_lock<std::mutex>& lock, const std::string& name,
                                                      const std::optional<std::chrono::steady_clock::time_point>& deadline);
    // At process exit, after the exit wait: releases the futures of the loads
    // that have finished, those holding an exception included. A load still
    // running is left running: its future goes to m_leftAtExit, so that
    // nothing waits for it.
    void ReleaseLoadsAtExit();

    // Fixed names: the loader's state as the module's loading templates
    // (PluginLoaderImpl.h) know it. loadMode holds a LoadMode value.
    ioPath pluginDir;
    std::int32_t loadMode = static_cast<std::int32_t>(LoadMode::Synchronous);
    LoadCallback loadCallback;
    mutable std::mutex loaderMutex;
    std::unordered_map<std::string, Details::PluginInfo> loadedPlugins;
    std::unordered_map<std::string, std::shared_future<Details::PluginInfo>> pendingLoads;

    // The loader's own state, guarded by loaderMutex.
    std::vector<std::string> m_disabledPlugins;
    std::vector<std::string> m_extraPlugins;
    std::vector<ioPath> m_pluginPath;
    std::unordered_map<std::string, std::shared_ptr<const Attempt>> m_attempts;
    // Names whose pending load a GetPluginState call is waiting for; other
    // callers asking about such a name wait for that outcome.
    std::unordered_multiset<std::string> m_collecting;
    std::condition_variable m_loadCollected;
    std::vector<std::shared_future<Details::PluginInfo>> m_leftAtExit;
    Details::Generations m_generations;
};

} // namespace Tarvex::Core
