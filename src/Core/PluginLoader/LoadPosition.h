#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h and LoadOrder.h need it.
// The calling thread's current load (CurrentLoad.h): the place in its batch
// of the module whose entry point an asynchronous load task is running, which
// the registries order registrations by, and in either load mode the name of
// the module whose entry point runs, which they record. Plugins see nothing
// of it.

#include <Tarvex/Core/CurrentLoad.h>

#include <cstdint>
#include <string>

namespace Tarvex::Core::Details {

// kNoLoadPosition on a thread that runs no entry point of an asynchronous load.
inline std::uint32_t CurrentLoadPosition() noexcept
{
    return ThisThreadsLoad().position;
}

// Sets the calling thread's load position for its lifetime, and puts the
// previous one back after it.
class ScopedLoadPosition {
public:
    explicit ScopedLoadPosition(std::uint32_t position) noexcept : m_previous(ThisThreadsLoad().position) { ThisThreadsLoad().position = position; }
    ScopedLoadPosition(const ScopedLoadPosition&) = delete;
    ScopedLoadPosition& operator=(const ScopedLoadPosition&) = delete;
    ~ScopedLoadPosition() { ThisThreadsLoad().position = m_previous; }

private:
    std::uint32_t m_previous;
};

// The base name of the module whose entry point the calling thread runs, in
// either load mode; empty on a thread that runs none.
inline std::string CurrentLoadModule()
{
    const std::string* module = ThisThreadsLoad().module;
    return module ? *module : std::string();
}

// Makes name, which must outlive it, the calling thread's load module for its
// lifetime, and puts the previous one back after it.
class ScopedLoadModule {
public:
    explicit ScopedLoadModule(const std::string& name) noexcept : m_previous(ThisThreadsLoad().module) { ThisThreadsLoad().module = &name; }
    ScopedLoadModule(const ScopedLoadModule&) = delete;
    ScopedLoadModule& operator=(const ScopedLoadModule&) = delete;
    ~ScopedLoadModule() { ThisThreadsLoad().module = m_previous; }

private:
    const std::string* m_previous;
};

} // namespace Tarvex::Core::Details
