// The bench's shared set-up, and the operator new that counts allocations.
#include "Setup.h"

#include <cstdlib>
#include <new>

namespace {

thread_local std::uint64_t allocations = 0;

} // namespace

// Replaces the global operator new for the whole process, so that allocations
// made by the module and the plugins are counted as well.
void* operator new(std::size_t size)
{
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace Tarvex::Bench {

void UsePlugins(const std::string& dir, Core::PluginLoader::LoadMode mode)
{
    for (const std::string& group : {Proc::CoreManagerOptions::PLUGIN_LOADER_CORE_GROUP, std::string()}) {
        Core::PluginLoader& loader = Core::PluginLoader::Instance(group);
        loader.SetPluginDir(ioPath(dir));
        loader.SetLoadMode(mode);
    }
}

Proc::FilterFactoryPtr CreateFactory()
{
    // The factory refers to this pointer object: it outlives every factory.
    static const Proc::FactoryDataVideoPtr noFactoryDataVideo;
    return Proc::FilterFactory::Create({}, noFactoryDataVideo, {});
}

std::uint64_t AllocationsOnThisThread()
{
    return allocations;
}

} // namespace Tarvex::Bench
