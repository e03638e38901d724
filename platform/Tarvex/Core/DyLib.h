#pragma once

// DyLib: a wrapper of one opened shared library.

#include <Tarvex/IoPath.h>
#include <Tarvex/PlatformExport.h>

#include <string>

namespace Tarvex::Core {

// One opened shared library. The library is closed when the wrapper is
// destroyed, unless Detach was called: then it stays loaded for the rest of
// the process, so that code and data taken from it stay usable.
//
// Threads: one object belongs to one thread at a time (no member is safe
// against a concurrent call on the same object); distinct objects may be used
// on distinct threads at once, also for the same file. Open runs the
// library's initialisers on the calling thread, under the system loader's own
// lock. The error text is the object's own, never another thread's.
class TARVEX_PLATFORM_EXPORT DyLib {
public:
    DyLib() = default;
    DyLib(const DyLib&) = delete;
    DyLib& operator=(const DyLib&) = delete;
    ~DyLib();

    // Opens the library, closing the one held so far. False on failure, with
    // the system's reason in GetErrorDescription.
    bool Open(const ioPath& file);
    // Address of an exported symbol, or null with the reason in GetErrorDescription.
    void* GetProc(const std::string& name);
    // Why the last Open or GetProc failed, in the system's words; empty after
    // a success.
    std::string GetErrorDescription() const;
    // Gives the library up without closing it: it stays loaded until the
    // process ends, and this object holds none any more.
    void Detach();

private:
    void Close();

    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace Tarvex::Core
