#pragma once

// The version of the interfaces a plugin module is compiled against. Every
// module built with <Tarvex/Plugin.h> exports it, and the loader refuses a
// module whose version differs from its own before calling its entry point.
#include <Tarvex/PlatformExport.h>

#include <cstdint>

namespace Tarvex {

// Bump it whenever the layout of an interface that plugins see changes: a
// virtual function added, removed or moved, a creator's signature, a class
// a plugin derives from or is handed.
inline constexpr std::uint32_t PLUGIN_INTERFACE_VERSION = 1;

// The exported function, `std::uint32_t TarvexPluginInterfaceVersion()`, that
// returns a module's version.
inline constexpr const char* PLUGIN_INTERFACE_VERSION_SYMBOL = "TarvexPluginInterfaceVersion";

namespace Core {

// versionFunction is the address of a module's TarvexPluginInterfaceVersion,
// or null for a module that declares no version, which passes. Throws
// std::runtime_error naming both versions when the module's differs from
// PLUGIN_INTERFACE_VERSION.
TARVEX_PLATFORM_EXPORT void CheckInterfaceVersion(void* versionFunction);

} // namespace Core
} // namespace Tarvex
