#pragma once

#include <Tarvex/Core/PluginInfo.h>
#include <Tarvex/IoPath.h>
#include <Tarvex/PlatformExport.h>

#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Tarvex::Core {

// Well-known folders. ModuleFolder is the default plugin folder.
enum class SysPaths : std::int32_t {
    ModuleFolder = 0,
};

TARVEX_PLATFORM_EXPORT ioPath GetLibraryPath(SysPaths path);
// "FiltersBase" -> "libFiltersBase.so", "FiltersBase.dll", "libFiltersBase.dylib".
TARVEX_PLATFORM_EXPORT ioPath GetPlatformModuleName(const ioPath& baseName);

// Loads plugin modules and remembers the outcome of every load by name. One
// loader exists per group name in the process.
class TARVEX_PLATFORM_EXPORT PluginLoader {
public:
    using LoadCallback = std::function<void(const Details::LoadInfo&)>;

    static PluginLoader& Instance(const std::string& group);

    // Loads every listed module that is not disabled and calls its entry point
    // with the registrator. Defined by the module that instantiates it.
    template <class T>
    void LoadPlugins(const std::vector<std::string>& plugins, const std::string& entryPoint, T* registrator);

    Details::PluginState GetPluginState(const std::string& name);
    std::string GetErrorDescription(const std::string& name) const;

private:
    std::vector<std::string> ExcludeDisabled(const std::vector<std::string>& plugins) const;

    ioPath pluginDir;
    std::int32_t loadMode = 1;
    LoadCallback loadCallback;
    mutable std::mutex loaderMutex;
    std::unordered_map<std::string, Details::PluginInfo> loadedPlugins;
    std::unordered_map<std::string, std::future<Details::PluginInfo>> pendingLoads;
};

} // namespace Tarvex::Core
