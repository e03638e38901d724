#pragma once

// The gate of the slow fixture (LoaderSlow), shared by the module and the
// tests. Its entry points wait until released: each release lets one load
// through. A load not released within SLOW_FIXTURE_TIMEOUT throws, so that a
// forgotten release fails a test instead of hanging it.
#include <Tarvex/Core/DyLib.h>

#include <chrono>
#include <stdexcept>

#define SLOW_FIXTURE_RELEASE "ReleaseSlowLoads"
#define SLOW_FIXTURE_TIMEOUT std::chrono::seconds(30)

namespace Tarvex::Testing {

// Lets count loads of the slow fixture in file through. The library stays
// loaded, so that a release made before a load opened it is not lost.
inline void ReleaseSlowLoads(const ioPath& file, int count)
{
    Core::DyLib library;
    if (!library.Open(file)) {
        throw std::runtime_error(library.GetErrorDescription());
    }
    const auto release = reinterpret_cast<void (*)(int)>(library.GetProc(SLOW_FIXTURE_RELEASE));
    if (!release) {
        throw std::runtime_error(library.GetErrorDescription());
    }
    library.Detach();
    release(count);
}

} // namespace Tarvex::Testing
