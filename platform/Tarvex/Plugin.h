#pragma once

// Everything a plugin module needs: the registration interfaces, the filter
// interfaces, RefCounted for its objects, and the entry-point declarations.
#include <Tarvex/Proc/Config.h>
#include <Tarvex/Proc/IFilterFactory.h>
#include <Tarvex/RefCount.h>

#if defined(_WIN32)
#define TARVEX_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define TARVEX_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Define either or both in a plugin module:
//   TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator* registrator) { ... }
//   TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(Tarvex::Proc::IAlgorithmFactoryRegistrator* registrator) { ... }
// The registrator pointer is valid only during the entry point's call: keep
// no copy of it and register nothing after the entry point has returned. The
// factory behind it may be destroyed as soon as the call returns.
TARVEX_PLUGIN_EXPORT void FilterRegistrator(Tarvex::Proc::IFilterFactoryRegistrator* registrator);
TARVEX_PLUGIN_EXPORT void AlgorithmRegistrator(Tarvex::Proc::IAlgorithmFactoryRegistrator* registrator);
