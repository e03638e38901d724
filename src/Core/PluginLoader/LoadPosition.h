#pragma once

// Not for hosts: installed only because PluginLoaderImpl.h and LoadOrder.h need it.
// The load position of the calling thread: the place in its batch of the
// module whose entry point an asynchronous load task is running, which the
// registries order registrations by. Plugins see nothing of it.

#include <cstdint>
#include <limits>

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

} // namespace Tarvex::Core::Details
