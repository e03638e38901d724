#pragma once

// The calling thread's current load: the place in its batch of the module
// whose entry point an asynchronous load task is running, which the
// registries order registrations by, and in either load mode the name of the
// module whose entry point runs, which they record. Plugins see nothing of it.

#include <cstdint>
#include <limits>
#include <string>

namespace Tarvex::Core::Details {

inline constexpr std::uint32_t kNoLoadPosition = std::numeric_limits<std::uint32_t>::max();

// Set by ScopedLoadPosition only.
inline thread_local std::uint32_t currentLoadPosition = kNoLoadPosition;

// kNoLoadPosition on a thread that runs no entry point of an asynchronous load.
inline std::uint32_t CurrentLoadPosition() noexcept
{
    return currentLoadPosition;
}

// Sets the calling thread's load position for its lifetime, and puts the
// previous one back after it.
class ScopedLoadPosition {
public:
    explicit ScopedLoadPosition(std::uint32_t position) noexcept : m_previous(currentLoadPosition) { currentLoadPosition = position; }
    ScopedLoadPosition(const ScopedLoadPosition&) = delete;
    ScopedLoadPosition& operator=(const ScopedLoadPosition&) = delete;
    ~ScopedLoadPosition() { currentLoadPosition = m_previous; }

private:
    std::uint32_t m_previous;
};

// Set by ScopedLoadModule only.
inline thread_local const std::string* currentLoadModule = nullptr;

// The base name of the module whose entry point the calling thread runs, in
// either load mode; empty on a thread that runs none.
inline std::string CurrentLoadModule()
{
    return currentLoadModule ? *currentLoadModule : std::string();
}

// Makes name, which must outlive it, the calling thread's load module for its
// lifetime, and puts the previous one back after it.
class ScopedLoadModule {
public:
    explicit ScopedLoadModule(const std::string& name) noexcept : m_previous(currentLoadModule) { currentLoadModule = &name; }
    ScopedLoadModule(const ScopedLoadModule&) = delete;
    ScopedLoadModule& operator=(const ScopedLoadModule&) = delete;
    ~ScopedLoadModule() { currentLoadModule = m_previous; }

private:
    const std::string* m_previous;
};

} // namespace Tarvex::Core::Details
