#pragma once

// CurrentLoad: the calling thread's current load, kept once in the process.

#include <Tarvex/PlatformExport.h>

#include <cstdint>
#include <limits>
#include <string>

namespace Tarvex::Core::Details {

// The position of a registration made on no asynchronous load task.
inline constexpr std::uint32_t kNoLoadPosition = std::numeric_limits<std::uint32_t>::max();

// What the loading templates tell the registries about the entry point the
// thread runs: its module's place in an asynchronous batch, or
// kNoLoadPosition, and the module's base name, or null. Each program and
// library that instantiates the templates has copies of them: the one object
// per thread that they all share is here, in the platform library.
struct CurrentLoad {
    std::uint32_t position = kNoLoadPosition; // the module's place in its batch
    const std::string* module = nullptr;      // the module's base name
};

// The calling thread's.
TARVEX_PLATFORM_EXPORT CurrentLoad& ThisThreadsLoad() noexcept;

} // namespace Tarvex::Core::Details
