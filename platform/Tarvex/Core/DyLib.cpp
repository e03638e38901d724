// DyLib: opens one shared library and finds its symbols. The per-system parts
// are in Posix/DyLib.inc and Windows/DyLib.inc.
#include <Tarvex/Core/DyLib.h>

#if defined(_WIN32)
#include "Windows/DyLib.inc"
#else
#include "Posix/DyLib.inc"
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
    if (m_handle) {
        KeepLoaded(m_handle);
    }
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
