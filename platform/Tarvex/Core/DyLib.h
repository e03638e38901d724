#pragma once

// DyLib: a wrapper of one opened shared library.

#include <Tarvex/IoPath.h>
#include <Tarvex/PlatformExport.h>

#include <string>

namespace Tarvex::Core {

// One opened shared library. The library is closed when the wrapper is
// destroyed, unless Detach was called: then it stays loaded for the rest of
// the process, so that code and data taken from it stay usable.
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
    std::string GetErrorDescription() const;
    void Detach();

private:
    void Close();

    void* m_handle = nullptr;
    std::string m_error;
};

} // namespace Tarvex::Core
