// DyLib: opens one shared library and finds its symbols, through dlopen on
// POSIX and LoadLibrary on Windows.
#include <Tarvex/Core/DyLib.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace Tarvex::Core {
namespace {

#if defined(_WIN32)
std::string LastError()
{
    char* text = nullptr;
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        GetLastError(), 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message(text, length);
    LocalFree(text);
    return message;
}
#else
// dlerror's text is per thread and cleared by reading it.
std::string LastError()
{
    const char* text = dlerror();
    return text ? text : "unknown error";
}
#endif

} // namespace

DyLib::~DyLib()
{
    Close();
}

bool DyLib::Open(const ioPath& file)
{
    Close();
#if defined(_WIN32)
    m_handle = LoadLibraryW(file.native().c_str());
#else
    m_handle = dlopen(file.native().c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    m_error = m_handle ? std::string() : LastError();
    return m_handle != nullptr;
}

void* DyLib::GetProc(const std::string& name)
{
    if (!m_handle) {
        m_error = "no library is open";
        return nullptr;
    }
#if defined(_WIN32)
    void* address = reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(m_handle), name.c_str()));
#else
    dlerror();
    void* address = dlsym(m_handle, name.c_str());
#endif
    m_error = address ? std::string() : LastError();
    return address;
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
#if defined(_WIN32)
    FreeLibrary(static_cast<HMODULE>(m_handle));
#else
    dlclose(m_handle);
#endif
    m_handle = nullptr;
}

} // namespace Tarvex::Core
