#pragma once

// Names every client and plugin shares: ImplNames::DEFAULT, the loader group
// of the filter factory and the names of the factories' entry points.

#include <Tarvex/PlatformExport.h>

#include <string>

namespace Tarvex::Proc {

// Implementation names every client may use.
struct TARVEX_PLATFORM_EXPORT ImplNames {
    // Selects the first implementation registered for a kind or class id.
    static const std::string DEFAULT;
};

// Options of the host's core manager.
struct TARVEX_PLATFORM_EXPORT CoreManagerOptions {
    // Loader group of the filter factory's plugin modules.
    static const std::string PLUGIN_LOADER_CORE_GROUP;
};

// The names of the entry points a plugin module defines (Plugin.h), by which
// the factories find them. Constants, so that no order of initialisation
// matters to the lists built from them.
struct EntryPointNames {
    // The filter factory's: void FilterRegistrator(IFilterFactoryRegistrator*).
    static constexpr const char* FILTER_REGISTRATOR = "FilterRegistrator";
    // The algorithm factory's: void AlgorithmRegistrator(IAlgorithmFactoryRegistrator*).
    static constexpr const char* ALGORITHM_REGISTRATOR = "AlgorithmRegistrator";
};

} // namespace Tarvex::Proc
