// What the bench's figures share: the loader configuration for a plugin
// folder, a factory built the way hosts build it, and a count of the heap
// allocations of the calling thread.
#pragma once

#include "Proc/Filters/FilterFactory/FilterFactory.h"

#include <Tarvex/Core/PluginLoader.h>

#include <cstdint>
#include <string>

namespace Tarvex::Bench {

// Points the loaders of both factories at the folder, in the given mode.
void UsePlugins(const std::string& dir, Core::PluginLoader::LoadMode mode);

// FilterFactory::Create with no collaborators.
Proc::FilterFactoryPtr CreateFactory();

// Heap allocations made by the calling thread so far, in every module of the process.
std::uint64_t AllocationsOnThisThread();

} // namespace Tarvex::Bench
