#pragma once

// Names every client and plugin shares: ImplNames::DEFAULT and the loader
// group of the filter factory.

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

} // namespace Tarvex::Proc
