#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h needs it.
// Whether a module file is meant for another factory only, told before its
// load. Where the file lies is GetModuleFile's (PluginLoader.h).

#include <Tarvex/Core/DyLib.h>
#include <Tarvex/Core/PluginLoader.h>
#include <Tarvex/Proc/Config.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Tarvex::Core::Details {

// The entry points of the two factories.
inline const std::vector<std::string> kFactoryEntryPoints = {Proc::EntryPointNames::FILTER_REGISTRATOR, Proc::EntryPointNames::ALGORITHM_REGISTRATOR};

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
        const bool other = !library.GetProc(entryPoint) && std::any_of(kFactoryEntryPoints.begin(), kFactoryEntryPoints.end(), [&](const std::string& point) {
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
