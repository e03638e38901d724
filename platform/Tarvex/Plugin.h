#pragma once

// Everything a plugin module needs: the registration interfaces, the filter
// interfaces, RefCounted for its objects, the entry-point declarations, and
// the interface version the module declares.
#include <Tarvex/InterfaceVersion.h>
#include <Tarvex/Proc/Config.h>
#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/RefCount.h>

#include <cstdint>

#if defined(_WIN32)
#define TARVEX_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
// Declares an entry point with C linkage, exported from the module.
#define TARVEX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Emitted in every module that includes this header, though nothing in the
// module calls it (MSVC emits every exported inline function anyway). A
// function, not a variable: g++ makes inline variables process-wide unique
// symbols, which would give every module the first module's value.
#if defined(_MSC_VER)
#define TARVEX_PLUGIN_EMIT
#else
#define TARVEX_PLUGIN_EMIT __attribute__((used))
#endif

// The interface version the module was compiled against; the loader refuses
// the module when it differs from its own. The explicit visibility keeps it
// exported under -fvisibility-inlines-hidden.
TARVEX_PLUGIN_EXPORT TARVEX_PLUGIN_EMIT inline std::uint32_t TarvexPluginInterfaceVersion()
{
    return Tarvex::PLUGIN_INTERFACE_VERSION;
}

#if defined(_WIN32) && !defined(_MSC_VER)
namespace Tarvex::Core::Details {
// MinGW exports no inline function when inline functions are hidden
// (-fno-keep-inline-dllexport, which CMake's VISIBILITY_INLINES_HIDDEN gives),
// whatever its attributes: this linker directive, which the compiler writes
// itself for each exported function, exports it whatever the flags. The linker
// merges the copies of the module's files.
[[gnu::section(".drectve"), gnu::used]] static const char kExportInterfaceVersion[] = " -export:TarvexPluginInterfaceVersion";
} // namespace Tarvex::Core::Details
#endif

// The entry points. Define either or both in a plugin module (the factories
// look them up by the names in Proc::EntryPointNames):
// ```
// TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator* registrator) { ... }
// TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(Tarvex::Proc::IAlgorithmFactoryRegistrator* registrator) { ... }
// ```
// It registers the module's creators through registrator, on the loading
// thread. An exception it throws makes the load RegistrationFailed, and what
// it registered before it threw stays registered and creatable: register
// nothing before a step that may fail, or expect such entries to be used.
// The registrator pointer is valid only during the entry point's call: keep
// no copy of it and register nothing after the entry point has returned. The
// factory behind it may be destroyed as soon as the call returns.
TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator* registrator);
// The algorithm factory's entry point: registers the module's audio formatter
// through registrator, on the loading thread; an exception it throws makes
// the load RegistrationFailed.
TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(Tarvex::Proc::IAlgorithmFactoryRegistrator* registrator);
