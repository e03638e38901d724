#pragma once

// What a module file is before its load: where it lies, and whether it is
// meant for another factory only.

#include <Tarvex/Core/DyLib.h>
#include <Tarvex/Core/PluginLoader.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {

// The module file of a name: in the plugin folder, else in the default folder.
inline ioPath ModuleFile(const ioPath& pluginDir, const std::string& name)
{
    const ioPath folder = pluginDir.empty() ? GetLibraryPath(SysPaths::ModuleFolder) : pluginDir;
    return folder / GetPlatformModuleName(ioPath(name));
}

// The entry points of the two factories.
inline const std::vector<std::string> FACTORY_ENTRY_POINTS = {"FilterRegistrator", "AlgorithmRegistrator"};

// True when the module opens, lacks the entry point and exports another
// factory's: a module for that factory only. Anything else, a failure to open
// included, is false and left to the load to report. Never throws.
inline bool IsOtherFactorysModule(const ioPath& pluginDir, const std::string& name, const std::string& entryPoint) noexcept
{
    try {
        DyLib library;
        if (!library.Open(ModuleFile(pluginDir, name))) {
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

} // namespace Tarvex::Core::Details
