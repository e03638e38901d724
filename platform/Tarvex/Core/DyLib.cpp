// DyLib: opens one shared library and finds its symbols. The Windows part is
// in Windows/DyLib.inc; the POSIX part, dlopen and dlsym, is below.
#include <Tarvex/Core/DyLib.h>

#if defined(_WIN32)
#include "Windows/DyLib.inc"
#else

#include <dlfcn.h>

namespace Tarvex::Core {
namespace {

// dlerror's text is per thread and cleared by reading it.
std::string LastError()
{
    const char* text = dlerror();
    return text ? text : "unknown error";
}

void* OpenLibrary(const ioPath& file, std::string& error)
{
    void* library = dlopen(file.native().c_str(), RTLD_NOW | RTLD_LOCAL);
    error = library ? std::string() : LastError();
    return library;
}

void* FindSymbol(void* library, const std::string& name, std::string& error)
{
    dlerror();
    void* address = dlsym(library, name.c_str());
    error = address ? std::string() : LastError();
    return address;
}

void CloseLibrary(void* library)
{
    dlclose(library);
}

} // namespace
} // namespace Tarvex::Core

#endif

namespace Tarvex::Core {

DyLib::~DyLib()
{
    Close();
}

bool DyLib::Open(const ioPath& file)
{
    Close();
    m_handle = OpenLibrary(file, m_error);
    return m_handle != nullptr;
}

void* DyLib::GetProc(const std::string& name)
{
    if (!m_handle) {
        m_error = "no library is open";
        return nullptr;
    }
    return FindSymbol(m_handle, name, m_error);
}

std::string DyLib::GetErrorDescription() const
{
    return m_error;
}

void DyLib::Detach()
{
    m_handle = nullptr;
}

void DyLib::Close()
{
    if (!m_handle) {
        return;
    }
    CloseLibrary(m_handle);
    m_handle = nullptr;
}

} // namespace Tarvex::Core
